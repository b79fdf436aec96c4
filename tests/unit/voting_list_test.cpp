// SPDX-License-Identifier: GPL-3.0-or-later
// The voting list: active and past votings of an event from a live sandbox, the past ones latest
// end first, voted marks, the info card's parts, where a tap leads, and that coming back only
// redraws.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/credential_response.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "platform/http_client.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "ui/home/index_controller.h"
#include "ui/routes.h"
#include "ui/voting/voting_list_controller.h"
#include "utils/date_time.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::SandboxProcess;

using test::pumpUntil;

// Builds a bare voting with only id, status and optionally an end; a null end leaves periodEnd
// unset, which is how the sort test makes votings without an end.
std::shared_ptr<Voting> voting(const std::string& id, const std::string& status, const char* end) {
  auto v = std::make_shared<Voting>();
  v->id = id;
  v->status = status;
  if (end) v->periodEnd = DateTime::fromIso8601(end);
  return v;
}

// Reduces votings to their ids in order, so a whole ordering can be checked with one EXPECT_EQ.
std::vector<std::string> ids(const std::vector<std::shared_ptr<Voting>>& votings) {
  std::vector<std::string> out;
  for (const auto& v : votings) out.push_back(v->id);
  return out;
}

// The ends fall on the 1st, 3rd and 2nd of March and come out 3rd, 2nd, 1st, with the two end-less
// votings after them in the order they were given; "closed" and "finished" are mixed to show that
// status plays no part in the order.
TEST(VotingListRules, PastVotingsLatestEndFirstThoseWithoutAnEndLast) {
  VotingListController c;
  c.pastVotings = {voting("march-1", "finished", "2025-03-01T10:00:00"), voting("none-a", "closed", nullptr),
                   voting("march-3", "finished", "2025-03-03T10:00:00"),
                   voting("none-b", "finished", nullptr), voting("march-2", "closed", "2025-03-02T10:00:00")};
  // pastVotingsSorted returns a new vector, so sorting leaves pastVotings untouched.
  EXPECT_EQ(ids(c.pastVotingsSorted()),
            (std::vector<std::string>{"march-3", "march-2", "march-1", "none-a", "none-b"}));
  // The order kept by the controller is the server's.
  EXPECT_EQ(c.pastVotings[0]->id, "march-1");
}

// Each row gives description, short description, the short text the card should show, and whether
// it offers details.
TEST(VotingListRules, InfoCardOffersDetailsOnlyForADescriptionWithText) {
  struct Row {
    const char* description;
    const char* shortDescription;
    const char* shown;
    bool details;
  };
  // A description of only whitespace offers no details, and a padded short description is shown
  // trimmed; a description with text offers details even when the short description is empty, and
  // then nothing is shown.
  const Row rows[] = {{"", "", "", false},
                      {"   \n", "  kurz  ", "kurz", false},
                      {"# Tagesordnung", "", "", true},
                      {" lang ", "kurz", "kurz", true}};
  for (const auto& r : rows) {
    // The title is passed through unchanged in every row.
    const auto card = VotingListController::infoCard(r.description, r.shortDescription, "Titel");
    EXPECT_EQ(card.title, "Titel");
    EXPECT_EQ(card.shortDescription, r.shown) << r.description;
    EXPECT_EQ(card.details, r.details) << r.description;
  }
}

// Passes every request on and counts the posts.
class CountingClient : public HttpClient {
 public:
  // Counts each post before forwarding it, so a test can take the count before an action and check
  // that the action sent no post; gets are forwarded without being counted.
  Task<HttpResult> post(std::string url, std::string body, HttpHeaders headers) override {
    ++posts;
    co_return co_await inner_->post(std::move(url), std::move(body), std::move(headers));
  }
  Task<HttpResult> get(std::string url, HttpHeaders headers) override {
    co_return co_await inner_->get(std::move(url), std::move(headers));
  }
  int posts = 0;

 private:
  // Each CountingClient wraps its own client from HttpClient::create.
  std::shared_ptr<HttpClient> inner_ = HttpClient::create();
};

// One sandbox process serves the whole suite through a static pointer; each test gets its own temp
// data folder, MainController, profile with the sandbox server added, and a fresh CountingClient.
class VotingListSandboxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ZELVOR_CA_FILE is set only when the sandbox came up; otherwise SetUp fails every test on its
    // first assertion.
    sb = new SandboxProcess(SandboxProcess::Use::SharedIfRunning);
    if (sb->ok()) setenv("ZELVOR_CA_FILE", sb->caFile().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The variable is removed before the sandbox is deleted, and the pointer is cleared so a later
    // suite sees no stale sandbox.
    unsetenv("ZELVOR_CA_FILE");
    delete sb;
    sb = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sb && sb->ok());
    mc = test::startMainController((tmp.path() / "data").string());
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    runSync(mc->onWalletDecrypted(wallet));
    server = std::make_shared<ApiServer>(sb->url());
    // Server details must load before the server is added to the profile; on failure the server's
    // message is printed.
    ServerResponse details = runSync(server->requestServerDetails());
    ASSERT_TRUE(details.isOk()) << details.errorMessage().value_or("");
    wallet->addServer(server);
    nav->replaceAll<IndexRoute>();
    // The index page is registered under the route id just made current, the same way open
    // registers the list page under its own route.
    index = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
  }
  void TearDown() override {
    // The list controller is released before the navigation is reset and the MainController
    // stopped.
    c.reset();
    nav->replaceAll<IndexRoute>();
    test::stopMainController(mc);
  }
  // Pushes the list route, registers a controller that uses the counting client, and initialises
  // it. Loading starts only with onPostFrameCallback, as the listLoaded check just before shows;
  // the main loop is then pumped until the list is loaded and no request is waiting.
  void open(std::shared_ptr<Account> account, const std::string& eventId) {
    event = std::make_shared<VotingEvent>(eventId);
    // The Task returned by push is kept in pages for the life of the fixture.
    pages.push_back(nav->push<VotingListRoute>(EventObj(server, account, event)));
    c = ControllerRegistry::instance().put(std::make_shared<VotingListController>(client),
                                           nav->currentRouteId());
    c->initController(server, account, event);
    EXPECT_FALSE(c->listLoaded);
    c->onPostFrameCallback();
    ASSERT_TRUE(pumpUntil([&] { return c->listLoaded && !c->serverResponse.waiting; }));
  }

  static SandboxProcess* sb;
  test::TempDir tmp;
  fakes::FakePlatform platform;
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<IndexController> index;
  std::shared_ptr<CountingClient> client = std::make_shared<CountingClient>();
  std::shared_ptr<VotingEvent> event;
  std::shared_ptr<VotingListController> c;
  std::vector<Task<std::optional<NoResult>>> pages;
};
SandboxProcess* VotingListSandboxTest::sb = nullptr;

TEST_F(VotingListSandboxTest, ActiveAndPastVotingsAndWhereATapLeads) {
  // A single lot code for event "mv-2025"; redeeming it gives the account that open uses.
  const auto codes = sb->issueLotCodes("mv-2025", 1);
  ASSERT_EQ(codes.size(), 1u);
  auto meeting = std::make_shared<VotingEvent>("mv-2025");
  CredentialResponse credentials = runSync(wallet->requestCredentialsFromLot(meeting, codes[0], server, mc));
  ASSERT_TRUE(credentials.lotOk && credentials.submissionOk);

  open(credentials.account, "mv-2025");
  EXPECT_FALSE(c->errorMessage);
  ASSERT_FALSE(c->activeVotings.empty());
  for (const auto& v : c->activeVotings) EXPECT_EQ(v->status, "open");
  // Only votings with status "closed" or "finished" may end up in the past list; the id is printed
  // on failure.
  for (const auto& v : c->pastVotings) EXPECT_TRUE(v->status == "closed" || v->status == "finished") << v->id;
  EXPECT_FALSE(c->isVoted(*c->activeVotings[0]));
  // The mark is saved on the account, and isVoted then reports it for the same voting.
  credentials.account->saveVoted(c->activeVotings[0]->id);
  EXPECT_TRUE(c->isVoted(*c->activeVotings[0]));

  // An open voting opens the ballot; back only redraws (no request).
  const int posts = client->posts;
  // Opening an open voting pushes VotingPage with the same account, voting object and event, and
  // records that voting as lastOpenedVoting.
  c->onGoToVoting(c->activeVotings[0]);
  ASSERT_EQ(nav->top(), "VotingPage");
  const auto* args = nav->topArg<VotingRoute>();
  ASSERT_TRUE(args);
  EXPECT_EQ(args->account, credentials.account);
  EXPECT_EQ(args->voting, c->activeVotings[0]);
  EXPECT_EQ(args->event, event);
  EXPECT_EQ(c->lastOpenedVoting, c->activeVotings[0]);
  nav->pop();
  // After the pop, the loop is pumped until the list is on top again; an unchanged post count
  // shows that coming back sent no request.
  ASSERT_TRUE(pumpUntil([&] { return nav->top() == "VotingListPage"; }));
  EXPECT_EQ(client->posts, posts);

  // A past voting opens the results.
  if (!c->pastVotings.empty()) {
    // Runs only when the sandbox event has past votings; a past voting leads to VotingResultPage
    // instead of the ballot.
    c->onGoToVoting(c->pastVotings[0]);
    EXPECT_EQ(nav->top(), "VotingResultPage");
    nav->pop();
  }

  // A refresh brings fresh votings from the server; the unsent entries come along by ids.
  auto before = c->activeVotings[0];
  // A local vote of -100 and an open comment with text stand for entries not yet sent.
  ASSERT_FALSE(before->options.empty());
  before->options[0].vote = -100;
  if (before->options[0].comment) {
    before->options[0].comment->open = true;
    before->options[0].comment->text = "Noch offen";
  }
  c->refresh();
  // Waits both for the response and for a new first object, since refresh replaces the voting
  // objects instead of updating them; the marked values must reappear on the new object with the
  // same id.
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting && c->activeVotings[0] != before; }));
  auto after = c->activeVotings[0];
  EXPECT_EQ(after->id, before->id);
  EXPECT_EQ(after->options[0].vote, -100);
  if (after->options[0].comment) {
    EXPECT_EQ(after->options[0].comment->text, "Noch offen");
  }
}

TEST_F(VotingListSandboxTest, WithoutAccountTheListShowsWithoutMarksAndAFailureEmptiesIt) {
  // With no account the list still loads, and isVoted reports false.
  open(nullptr, "mv-2025");
  ASSERT_FALSE(c->activeVotings.empty());
  EXPECT_FALSE(c->isVoted(*c->activeVotings[0]));

  // An event the server does not know: the error bar, empty lists, loaded.
  c.reset();
  // The first controller and its route are dropped before the list is opened a second time.
  nav->replaceAll<IndexRoute>();
  // An event id the server does not know makes the load fail.
  open(nullptr, "gibt-es-nicht");
  EXPECT_TRUE(c->errorMessage);
  EXPECT_TRUE(c->activeVotings.empty());
  EXPECT_TRUE(c->pastVotings.empty());
  // A failed load still sets listLoaded, which is what lets open's wait finish.
  EXPECT_TRUE(c->listLoaded);
}

}  // namespace
}  // namespace zelvor
