// SPDX-License-Identifier: GPL-3.0-or-later
// The event controller against a live sandbox (TLS verified through its CA): groups and the
// remembered group, the events of a group through the filters, a lot code redeemed, refused and
// redeemed twice, Enter pressed again while the redemption runs, a refused request, an event
// without a lot-code pattern, group colours from event ids of the "group/event" form, and a
// refresh.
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
#include "objects/group.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "platform/http_client.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "ui/event/event_controller.h"
#include "ui/home/index_controller.h"
#include "ui/routes.h"
#include "utils/crc_pass.h"
#include "utils/text_value.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::SandboxProcess;

using test::pumpUntil;

// Passes every request on, counts the posts (the protocol's requests) and those still running.
class CountingClient : public HttpClient {
 public:
  Task<HttpResult> post(std::string url, std::string body, HttpHeaders headers) override {
    ++posts;
    ++running;
    HttpResult result = co_await inner_->post(std::move(url), std::move(body), std::move(headers));
    --running;
    co_return result;
  }
  Task<HttpResult> get(std::string url, HttpHeaders headers) override {
    co_return co_await inner_->get(std::move(url), std::move(headers));
  }
  int posts = 0;
  int running = 0;

 private:
  std::shared_ptr<HttpClient> inner_ = HttpClient::create();
};

constexpr const char* kGroup = "tsv-birkenau";
constexpr const char* kEvent = "mv-2025";

class EventSandboxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Lot-request faults change what every client of the sandbox reads: the suite has its own.
    sb = new SandboxProcess(SandboxProcess::Use::Own);
    if (sb->ok()) setenv("ZELVOR_CA_FILE", sb->caFile().c_str(), 1);
  }
  static void TearDownTestSuite() {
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
    ServerResponse details = runSync(server->requestServerDetails());
    ASSERT_TRUE(details.isOk()) << details.errorMessage().value_or("");
    wallet->addServer(server);
    nav->replaceAll<IndexRoute>();
    index = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
  }
  void TearDown() override {
    c.reset();
    nav->replaceAll<IndexRoute>();
    test::stopMainController(mc);
  }

  // The event list as its page opens it: init, then the first frame's fetch.
  void openList() {
    pages.push_back(nav->push<EventListRoute>(server));
    c = ControllerRegistry::instance().put(std::make_shared<EventController>(client), nav->currentRouteId());
    c->initController(server, nav->currentRouteId());
    c->onPostFrameCallback();
    ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  }
  void chooseGroup(const std::string& id) {
    c->chooseGroup(server->getGroupById(id));
    ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  }
  std::shared_ptr<VotingEvent> shownEvent(const std::string& id) {
    for (const auto& e : c->activeEventsForGroup())
      if (e->id == id) return e;
    return nullptr;
  }
  // A code of the event's pattern that passes the check digits but was never issued.
  static std::string forgedCode(const VotingEvent& event) {
    std::string code = event.lotCodeRules.pattern;
    for (char& ch : code)
      if (ch == '#') ch = 'A';
    for (char last : std::string("0123456789")) {
      code.back() = last;
      if (crcPass(1, static_cast<int64_t>(code.size()), code)) return code;
    }
    return "";
  }
  void type(const std::string& code) {
    c->lotCodeTextController->setText(code);
    c->onInputChanged();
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
  std::shared_ptr<EventController> c;
  std::vector<Task<std::optional<NoResult>>> pages;
};
SandboxProcess* EventSandboxTest::sb = nullptr;

TEST_F(EventSandboxTest, GroupsAreListedAChoiceIsRememberedAndPreselected) {
  openList();
  // First time on this server: the empty entry, no request for events, the empty text.
  EXPECT_EQ(c->selectedGroup->id, "");
  ASSERT_GE(c->groupEntries().size(), 3u);
  EXPECT_EQ(c->groupEntries()[0]->id, "");
  EXPECT_TRUE(c->activeEventsForGroup().empty());

  chooseGroup(kGroup);
  EXPECT_FALSE(c->serverResponse.errorMessage()) << *c->serverResponse.errorMessage();
  ASSERT_TRUE(shownEvent(kEvent));
  EXPECT_EQ(mc->userBox->getLastGroupIdByServer(server->serverUrl), kGroup);

  // Reopened: the group is preselected and its events are fetched at once.
  nav->replaceAll<IndexRoute>();
  c.reset();
  openList();
  EXPECT_EQ(c->selectedGroup->id, kGroup);
  EXPECT_TRUE(shownEvent(kEvent));
  EXPECT_EQ(c->groupEntries()[0]->id, server->groups[0]->id);

  // The filters narrow the fetched list without a request.
  const int posts = client->posts;
  c->onEventFilterWithLotCode(true);
  EXPECT_TRUE(c->activeEventsForGroup().empty());
  c->onEventFilterWithLotCode(false);
  c->onEventFilterOpen(false);
  EXPECT_FALSE(shownEvent(kEvent));
  EXPECT_EQ(client->posts, posts);
}

TEST_F(EventSandboxTest, ALotCodeIsRedeemedOnceEvenWhenEnterIsPressedAgain) {
  openList();
  chooseGroup(kGroup);
  auto event = shownEvent(kEvent);
  ASSERT_TRUE(event);
  EXPECT_EQ(c->eventTile(*event).icon, EventController::EventIcon::noAccount);
  c->onEventTapped(event);
  ASSERT_EQ(nav->top(), "EventLotPage");
  const int lotRoute = nav->currentRouteId();

  const auto codes = sb->issueLotCodes(kEvent, 1);
  ASSERT_EQ(codes.size(), 1u);
  // Character by character: only the complete code with its check digit may be sent.
  for (size_t n = 1; n < codes[0].size(); ++n) {
    type(codes[0].substr(0, n));
    ASSERT_FALSE(c->allowLotCodeSubmit()) << n;
  }
  type(codes[0]);
  ASSERT_TRUE(c->allowLotCodeSubmit());

  const int posts = client->posts;
  c->onEventLotCodeSubmit(lotRoute);
  ASSERT_TRUE(c->serverResponse.waiting);
  c->onEventLotCodeSubmit(lotRoute);  // Enter again while the first one runs
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  EXPECT_FALSE(c->serverResponse.errorMessage()) << *c->serverResponse.errorMessage();
  // One lot request and one key submission.
  EXPECT_EQ(client->posts - posts, 2);
  // The voting list lies directly on the event list: the lot page is gone, the entry wiped,
  // the event has a usable account.
  EXPECT_EQ(nav->findRoute("EventLotPage"), 0);
  EXPECT_EQ(nav->top(), "VotingListPage");
  nav->pop();
  ASSERT_TRUE(pumpUntil([&] { return nav->top() == "EventListPage"; }));
  EXPECT_EQ(c->lotCodeTextController->text(), "");
  auto account = c->accountForEvent(*event);
  ASSERT_TRUE(account);
  EXPECT_TRUE(account->isValidAccount());
  EXPECT_EQ(c->eventTile(*event).icon, EventController::EventIcon::usableAccount);
  EXPECT_TRUE(c->eventTile(*event).opensVotingList);

  // The same code once more (after the question): the server refuses it, the page stays.
  c->onEventTapped(event);
  ASSERT_EQ(nav->top(), "VotingListPage");
  nav->pop();
  c->goToVotingLotPage(event);
  type(codes[0]);
  c->onEventLotCodeSubmit(nav->currentRouteId());
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting && c->serverResponse.errorMessage(); }));
  EXPECT_EQ(platform.dialogs->calls.size(), 1u);
  EXPECT_NE(c->serverResponse.errorMessage()->find("(203)"), std::string::npos)
      << *c->serverResponse.errorMessage();
  EXPECT_EQ(nav->top(), "EventLotPage");
  EXPECT_EQ(c->lotCodeTextController->text(), codes[0]);
}

TEST_F(EventSandboxTest, AWellFormedCodeThatWasNeverIssuedIsRefused) {
  openList();
  chooseGroup(kGroup);
  auto event = shownEvent(kEvent);
  ASSERT_TRUE(event);
  c->goToVotingLotPage(event);
  const std::string forged = forgedCode(*event);
  ASSERT_FALSE(forged.empty());
  type(forged);
  ASSERT_TRUE(c->allowLotCodeSubmit());
  c->onEventLotCodeSubmit(nav->currentRouteId());
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  ASSERT_TRUE(c->serverResponse.errorMessage());
  EXPECT_EQ(nav->top(), "EventLotPage");
  EXPECT_FALSE(c->accountForEvent(*event));
  EXPECT_EQ(c->lotCodeTextController->text(), forged);
}

TEST_F(EventSandboxTest, RefreshKeepsTheGroupAndTheCurrentEvent) {
  openList();
  chooseGroup(kGroup);
  auto event = shownEvent(kEvent);
  ASSERT_TRUE(event);
  c->currentEvent = event;
  c->refresh();
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  EXPECT_EQ(c->selectedGroup->id, kGroup);
  ASSERT_TRUE(c->currentEvent);
  EXPECT_EQ(c->currentEvent->id, kEvent);
  EXPECT_TRUE(shownEvent(kEvent));

  // A group change started after a refresh decides; the refresh's late reply is dropped.
  const auto other = server->groups.back();
  ASSERT_NE(other->id, kGroup);
  c->refresh();
  c->chooseGroup(other);
  // Every reply has arrived, the refresh's late ones included.
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting && client->running == 0; }));
  EXPECT_EQ(c->selectedGroup->id, other->id);
  EXPECT_FALSE(shownEvent(kEvent));
}

TEST_F(EventSandboxTest, ARefusedRequestKeepsTheEntryAndTheSameCodeWorksNext) {
  openList();
  chooseGroup(kGroup);
  auto event = shownEvent(kEvent);
  ASSERT_TRUE(event);
  c->goToVotingLotPage(event);
  const int lotRoute = nav->currentRouteId();
  const auto codes = sb->issueLotCodes(kEvent, 1);
  ASSERT_EQ(codes.size(), 1u);
  type(codes[0]);
  for (const char* mode : {"next-refused", "next-http-500"}) {
    ASSERT_TRUE(sb->admin({"lot-fault", "--mode", mode}));
    c->onEventLotCodeSubmit(lotRoute);
    ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; })) << mode;
    EXPECT_TRUE(c->serverResponse.errorMessage()) << mode;
    EXPECT_EQ(nav->top(), "EventLotPage") << mode;
    EXPECT_EQ(c->lotCodeTextController->text(), codes[0]) << mode;
    EXPECT_FALSE(c->accountForEvent(*event)) << mode;
  }
  c->onEventLotCodeSubmit(lotRoute);
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  EXPECT_FALSE(c->serverResponse.errorMessage()) << *c->serverResponse.errorMessage();
  EXPECT_TRUE(c->accountForEvent(*event));
  EXPECT_EQ(nav->findRoute("EventLotPage"), 0);
}

TEST_F(EventSandboxTest, PatternlessCodesAndLongEventIdsColourTheirGroup) {
  openList();
  // Without a pattern: no mask, no check digits, any entry may be sent.
  chooseGroup("wg-lindenpark");
  auto plain = shownEvent("vertreterwahl-2025");
  ASSERT_TRUE(plain);
  c->goToVotingLotPage(plain);
  EXPECT_EQ(c->lotCodePattern(), "");
  type("x");
  EXPECT_TRUE(c->allowLotCodeSubmit());
  const auto plainCodes = sb->issueLotCodes(plain->id, 1);
  ASSERT_EQ(plainCodes.size(), 1u);
  type(plainCodes[0]);
  c->onEventLotCodeSubmit(nav->currentRouteId());
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  EXPECT_FALSE(c->serverResponse.errorMessage()) << *c->serverResponse.errorMessage();
  ASSERT_TRUE(c->accountForEvent(*plain));
  nav->popTo<EventListRoute>();

  // Event ids of the form "group/event": an account colours its group, and only that one.
  const std::string group = "ortsverein-nord";
  const std::string jhv = "ortsverein-nord/jahreshauptversammlung-2025";
  ASSERT_TRUE(server->getGroupById(group));
  EXPECT_EQ(EventController::groupHolding(*server, *server->getGroupById(group)),
            EventController::GroupHolding::none);
  chooseGroup(group);
  auto event = shownEvent(jhv);
  ASSERT_TRUE(event);
  c->goToVotingLotPage(event);
  const auto codes = sb->issueLotCodes(jhv, 1);
  ASSERT_EQ(codes.size(), 1u);
  type(codes[0]);
  ASSERT_TRUE(c->allowLotCodeSubmit());
  c->onEventLotCodeSubmit(nav->currentRouteId());
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  EXPECT_FALSE(c->serverResponse.errorMessage()) << *c->serverResponse.errorMessage();
  EXPECT_EQ(EventController::groupHolding(*server, *server->getGroupById(group)),
            EventController::GroupHolding::keyed);
  EXPECT_EQ(EventController::groupHolding(*server, *server->getGroupById(kGroup)),
            EventController::GroupHolding::none);

  // The finished event shows only with "beendete".
  chooseGroup(kGroup);
  EXPECT_FALSE(shownEvent("mv-2024"));
  c->onEventFilterClosed(true);
  ASSERT_TRUE(shownEvent("mv-2024"));
  EXPECT_EQ(c->eventTile(*shownEvent("mv-2024")).finishedText, "beendet: 2");
}

}  // namespace
}  // namespace zelvor
