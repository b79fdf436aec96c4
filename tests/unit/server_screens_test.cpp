// SPDX-License-Identifier: GPL-3.0-or-later
// The server selection and the server user manager against fake platform services and a
// scripted voting world (server list service, two servers, key submissions, key checks): the
// list merge, each way on after a server is chosen, manual registration accepted and refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "fake_voting_server.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/api_server.h"
#include "objects/wallet.h"
#include "test_support.h"
#include "ui/api_server/api_server_controller.h"
#include "ui/home/index_controller.h"
#include "ui/routes.h"
#include "ui/server_user_manager/server_user_manager_controller.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/s_utils.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::FakeVotingServer;
using test::messageType;

// SetUp points ZELVOR_SERVER_LIST_URL here, and ServerWorld::answer serves the server list only to
// a request whose URL equals this text exactly.
constexpr const char* kListUrl = "https://list.test/server-list";
// The host is upper case and ends in a slash on purpose: answer matches both "vote.test" and
// "Vote.Test", so requests built from this spelling still reach the key-service branch.
constexpr const char* kWithKeys = "https://Vote.Test/";  // as the list names it: "vote.test/"
// Contains neither spelling of vote.test, so answer treats it as the server without a key manager.
constexpr const char* kPlain = "https://plain.test";

// Two servers behind one fake: vote.test has a key service, plain.test has none. Key
// submissions are accepted for participant "p-77" with code "0815"; the key check answers with
// the keys registered last.
class ServerWorld {
 public:
  // The handler captures this, so a ServerWorld must stay where it was built; as a fixture member
  // it does for the whole test.
  ServerWorld() {
    fake.setHandler([this](const FakeVotingServer::Request& r) { return answer(r); });
  }

  // The URL is checked before the message type, so any request to the list URL gets the list; the
  // rest is dispatched by Message-Type, and an unknown type ends in rejection 106.
  FakeVotingServer::Reply answer(const FakeVotingServer::Request& r) {
    const std::string type = messageType(r);
    if (r.url == kListUrl) {
      // With listFails an HTTP 500 result goes back instead of a reply, which the failed-list test
      // expects the page to pass over silently.
      if (listFails)
        return HttpResult{500, "Internal Server Error", std::string("kaputt"), {}, HttpFailure::None};
      Value::List list;
      list.emplace_back(Value::Map{{"name", Value("vote.test/")},
                                   {"short_code", Value("VT")},
                                   {"description", Value("Mit Prüfung")},
                                   {"key_manager", Value("https://vote.test/keys")}});
      list.emplace_back(Value::Map{{"name", Value("plain.test")},
                                   {"short_code", Value("PL")},
                                   {"description", Value("Ohne Prüfung")}});
      return fake.reply(Value::Map{{"Message-Type", Value("server-list")}, {"Server-List", Value(list)}},
                        false);
    }
    const bool withKeys =
        r.url.find("vote.test") != std::string::npos || r.url.find("Vote.Test") != std::string::npos;
    if (type == "server-details-request") {
      // With wrongServer the details carry no Public-Key, which the page reports as
      // ApiServer::kMissingPublicKey while it stays open.
      if (wrongServer) return fake.reply(Value::Map{{"Message-Type", Value("server-details")}}, false);
      Value::Map data{{"community", Value(withKeys ? "Mit Prüfung" : "Ohne Prüfung")}};
      // Only the key-service server names a key manager; that is what sends a chosen server to the
      // user manager and makes showVerificationCard true.
      if (withKeys) data.set("key_manager", Value("https://vote.test/keys/status"));
      return fake.reply(Value::Map{{"Message-Type", Value("server-details")},
                                   {"Public-Key", Value(fake.publicKeysConcat())},
                                   {"Server-Data", Value(data)}},
                        false);
    }
    // The Rejection-Reason text is what the refused-registration test later finds inside the
    // controller's error message.
    auto reject = [&](int code, const char* reason) {
      return fake.reply(Value::Map{{"Message-Type", Value("rejection-notice")},
                                   {"Rejection-Code", Value(code)},
                                   {"Rejection-Reason", Value(reason)}});
    };
    if (type == "key-submission") {
      ++submissions;
      // The submitted Public-Key field is base64 of the key concat; it is decoded into the
      // participant's public keys.
      auto keys =
          MyEcCrypt::createPublicKeysFromConcat(*crypto::base64Decode(SUtils::mapText(r.map, "Public-Key")));
      // The participant's x key is marked X25519 before decryptMessage pairs it with the fake's
      // own x key to open the Credential~ field.
      keys.x.kind = KeyKind::X25519;
      auto credential = MyAesCrypt::decryptMessage(fake.x, SUtils::mapText(r.map, "Credential~"), keys.x);
      const std::string from = SUtils::mapText(r.map, "From");
      if (!credential || *credential != "0815" || from.rfind("p-77@", 0) != 0)
        return reject(204, "Falsche Zugangsdaten");
      // Keeps the Public-Key text as sent; the tests compare it with the wallet's
      // publicKeysConcat, and the key check returns it unchanged.
      registered = SUtils::mapText(r.map, "Public-Key");
      return fake.reply(Value::Map{{"Message-Type", Value("key-submission-receipt")}});
    }
    if (type == "participant-details-request") {
      ++keyChecks;
      // With nothing registered the reply has no Participant-Data, which the key-check test shows
      // turns pubKeysOnServerValid false.
      if (registered.empty()) return fake.reply(Value::Map{{"Message-Type", Value("participant-details")}});
      return fake.reply(
          Value::Map{{"Message-Type", Value("participant-details")},
                     {"Participant-Data", Value(Value::Map{{"public_key", Value(registered)}})}});
    }
    return reject(106, "Unbekannt");
  }

  // One fake answers for both servers and the list; tests set listFails, wrongServer or registered
  // before opening a page and read the two counters afterwards.
  FakeVotingServer fake;
  bool listFails = false;
  bool wrongServer = false;
  std::string registered;
  int submissions = 0;
  int keyChecks = 0;
};

class ServerScreensTest : public ::testing::Test {
 protected:
  // The list URL is set before the main controller starts, the profile is decrypted, and the home
  // route becomes the only page with its IndexController registered under its route id, so tests
  // can read index->apiServer().
  void SetUp() override {
    setenv("ZELVOR_SERVER_LIST_URL", kListUrl, 1);
    mc = test::startMainController((tmp.path() / "data").string());
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    runSync(mc->onWalletDecrypted(wallet));
    nav->replaceAll<IndexRoute>();
    index = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
  }
  // Stops the controller before the variable is removed, the reverse of SetUp.
  void TearDown() override {
    test::stopMainController(mc);
    unsetenv("ZELVOR_SERVER_LIST_URL");
  }

  // The server page on the stack with its controller, as the page registers it.
  std::shared_ptr<ApiServerController> openServerPage() {
    // The Task returned by push is kept in the fixture so it outlives this call; a second call
    // replaces it.
    page = std::make_shared<std::optional<Task<std::optional<NoResult>>>>(nav->push<ApiServerRoute>());
    // The controller is put into the registry under the route id before initController runs; the
    // tests read servers right after this returns, without pumping.
    auto c =
        ControllerRegistry::instance().put(std::make_shared<ApiServerController>(), nav->currentRouteId());
    c->initController(nav->currentRouteId());
    return c;
  }
  // A server of the profile, with one event account on it.
  std::shared_ptr<ApiServer> profileServer(const std::string& url) {
    // The fake's keys are stored on the server up front, and one event account gives its entry the
    // "Accounts: 1" line.
    auto s = std::make_shared<ApiServer>(url);
    s->serverPublicKeys = world.fake.publicKeysConcat();
    test::addEventAccount(*wallet, s, "e1", "u1");
    return s;
  }

  test::TempDir tmp;
  fakes::FakePlatform platform;
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  ServerWorld world;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<IndexController> index;
  std::shared_ptr<std::optional<Task<std::optional<NoResult>>>> page;
};

using test::pumpUntil;

// Each entry becomes entryTitle, " | " and description; a profile server with an account and no
// description gives "vote.test\nAccounts: 1 | ".
std::vector<std::string> titles(const ApiServerController& c) {
  std::vector<std::string> out;
  for (const auto& s : c.servers) out.push_back(ApiServerController::entryTitle(*s) + " | " + s->description);
  return out;
}

TEST_F(ServerScreensTest, ListsTheProfileServersFirstThenTheOffersItDoesNotHold) {
  auto held = profileServer("https://vote.test");  // the list names it with a "/" and other case
  auto c = openServerPage();
  EXPECT_FALSE(c->serverResponse.waiting);
  EXPECT_EQ(titles(*c), (std::vector<std::string>{"vote.test\nAccounts: 1 | ", "plain.test | Ohne Prüfung"}));
  // The merged entry is the profile's own object, not a new one built from the list.
  EXPECT_EQ(c->servers[0], held);
  EXPECT_EQ(held->shortCode, "VT");                 // copied from the list
  EXPECT_EQ(held->serverUrl, "https://vote.test");  // kept as stored
}

TEST_F(ServerScreensTest, AFailedListLeavesOnlyTheProfileServersSilently) {
  world.listFails = true;
  auto held = profileServer(kPlain);
  auto c = openServerPage();
  ASSERT_EQ(c->servers.size(), 1u);
  EXPECT_EQ(c->servers[0], held);
  EXPECT_FALSE(c->serverResponse.errorMessage());
  EXPECT_FALSE(c->serverResponse.waiting);
  EXPECT_EQ(titles(*c)[0], "plain.test\nAccounts: 1 | ");
}

TEST_F(ServerScreensTest, AServerWithoutKeyServiceBecomesCurrentAndThePageCloses) {
  auto c = openServerPage();
  // With no profile server held, the list order decides: index 0 is vote.test, index 1 plain.test.
  auto plain = c->servers[1];
  c->onServerSelected(plain);
  EXPECT_EQ(index->apiServer(), plain);
  EXPECT_EQ(nav->top(), "IndexPage");
  // No key manager named, so no participant-details request is sent.
  EXPECT_EQ(world.keyChecks, 0);
  EXPECT_EQ(plain->description, "Ohne Prüfung");
}

TEST_F(ServerScreensTest, AWrongServerReplyKeepsThePageWithTheMessage) {
  world.wrongServer = true;
  auto c = openServerPage();
  c->onServerSelected(c->servers[1]);
  EXPECT_EQ(index->apiServer(), nullptr);
  EXPECT_EQ(nav->top(), "ApiServerPage");
  EXPECT_FALSE(c->serverResponse.waiting);
  // The error keeps the "[ERROR]: " prefix, and the server page stays on top.
  EXPECT_EQ(c->serverResponse.errorMessage(), std::string("[ERROR]: ") + ApiServer::kMissingPublicKey);
}

TEST_F(ServerScreensTest, AnUnregisteredProfileIsLedToTheUserManagerAndThenHome) {
  auto c = openServerPage();
  // The first entry is vote.test, the one whose details name a key manager.
  auto withKeys = c->servers[0];
  c->onServerSelected(withKeys);
  EXPECT_EQ(index->apiServer(), withKeys);
  ASSERT_EQ(nav->top(), "ServerUserManagerPage");
  EXPECT_EQ(*nav->topArg<ServerUserManagerRoute>(), withKeys);
  EXPECT_EQ(world.keyChecks, 0);  // no user id: nothing to check
  // Closing the user manager with a result lets the server page's flow go on; that happens
  // asynchronously, hence pumpUntil, and afterwards only the home page remains.
  nav->pop<ServerUserManagerRoute>(NoResult{});
  ASSERT_TRUE(pumpUntil([&] { return nav->top() == "IndexPage"; }));
  EXPECT_EQ(nav->depth(), 1);
}

// One user id and one key-check flag serve every server: a flag left true by another server
// must not skip the registration on this one.
TEST_F(ServerScreensTest, TheChosenServersKeyCheckDecidesTheWayOn) {
  wallet->wallet->userId = "p-77";
  wallet->wallet->pubKeysOnServerValid = true;  // said by a server chosen before
  auto c = openServerPage();
  // With a user id the key check runs once, and with nothing registered at the fake it clears the
  // stale flag.
  c->onServerSelected(c->servers[0]);
  EXPECT_EQ(world.keyChecks, 1);
  EXPECT_EQ(wallet->wallet->pubKeysOnServerValid, false);
  EXPECT_EQ(nav->top(), "ServerUserManagerPage");

  // Registered there: the page closes to the home.
  nav->popTo<IndexRoute>();
  // Registering the wallet's own keys at the fake makes the next key check match.
  world.registered = *wallet->wallet->publicKeysConcat();
  c = openServerPage();
  c->onServerSelected(c->servers[0]);
  EXPECT_EQ(wallet->wallet->pubKeysOnServerValid, true);
  EXPECT_EQ(nav->top(), "IndexPage");
}

TEST_F(ServerScreensTest, LeavingThePageWhileTheDetailsRunChangesNothing) {
  auto gate = std::make_shared<Completer<bool>>();
  // The gate holds only the details request until it is completed; the list request passes
  // straight through.
  world.fake.setGate([gate](const auto& r) -> Task<void> {
    if (messageType(r) == "server-details-request") co_await gate->wait();
  });
  auto c = openServerPage();
  auto plain = c->servers[1];
  c->onServerSelected(plain);
  EXPECT_TRUE(c->serverResponse.waiting);
  c->onServerSelected(c->servers[0]);  // ignored while a request runs
  nav->popTo<IndexRoute>();            // the participant leaves
  // Completing after the page has gone must leave apiServer unset and the navigation untouched.
  gate->complete(true);
  EXPECT_EQ(index->apiServer(), nullptr);
  EXPECT_EQ(nav->top(), "IndexPage");
  EXPECT_EQ(world.fake.requests().size(), 2u);  // the list, one details request
}

TEST(ApiServerControllerTest, ServerUrlsCompareByHostInLowerCaseWithoutTrailingSlash) {
  // The pairs cover the case of scheme and host, a trailing slash, a port, the case of a path, a
  // longer host, another scheme and an added path.
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"https://vote.test", "https://vote.test/", true},
      {"https://Vote.TEST:8443/", "https://vote.test:8443", true},
      {"HTTPS://vote.test/api", "https://vote.test/api/", true},
      {"https://vote.test/API", "https://vote.test/api", false},  // paths keep their case
      {"https://vote.test", "https://vote.test.evil", false},
      {"https://vote.test", "http://vote.test", false},
      {"https://127.0.0.1:8443/ohne-pruefung", "https://127.0.0.1:8443", false},
  };
  // Each failure prints both URLs.
  for (const auto& c : cases) EXPECT_EQ(ApiServer::sameUrl(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// --- Server user manager ---

class ServerUserManagerTest : public ServerScreensTest {
 protected:
  // The details are fetched first so the server knows whether it names a key manager; the server
  // page is pushed below the user manager, so leaving the manager can return to it.
  std::shared_ptr<ServerUserManagerController> openManager(const std::string& url) {
    server = std::make_shared<ApiServer>(url);
    runSync(server->requestServerDetails());
    page = std::make_shared<std::optional<Task<std::optional<NoResult>>>>(
        nav->push<ApiServerRoute>());  // the server page lies below
    managerPage = std::make_shared<std::optional<Task<std::optional<NoResult>>>>(
        nav->push<ServerUserManagerRoute>(server));
    // Registered under the route id before initController, the same order as openServerPage.
    auto c = ControllerRegistry::instance().put(std::make_shared<ServerUserManagerController>(),
                                                nav->currentRouteId());
    c->initController(server, nav->currentRouteId());
    return c;
  }
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<std::optional<Task<std::optional<NoResult>>>> managerPage;
};

TEST_F(ServerUserManagerTest, WeiterNeedsFourCharactersOfTrimmedTextInBothFields) {
  auto c = openManager(kWithKeys);
  int redraws = 0;
  c->addListener([&] { ++redraws; });
  // After trimming, "  ab c " keeps its inner blank and counts 4, " ab  " counts 2, and " äöüß "
  // is expected to count as 4 although it takes 8 bytes in UTF-8.
  struct Case {
    const char* id;
    const char* code;
    bool allowed;
  } cases[] = {{"abc", "abcd", false},    {"abcd", "abc", false},   {"abcd", "abcd", true},
               {"  ab c ", "abcd", true}, {" ab  ", "abcd", false}, {" äöüß ", "1234", true},
               {"abcd", "    ", false}};
  for (const auto& k : cases) {
    c->participantIdController->setText(k.id);
    c->verificationCodeController->setText(k.code);
    EXPECT_EQ(c->allowManualRegister(), k.allowed) << k.id << "/" << k.code;
  }
  const int before = redraws;
  c->verificationCodeController->setText("x");
  EXPECT_EQ(redraws, before + 1);  // every change of a field redraws
  EXPECT_TRUE(c->showVerificationCard());
  // A second openManager replaces server and managerPage; plain.test names no key manager, so it
  // shows no verification card.
  EXPECT_FALSE(openManager(kPlain)->showVerificationCard());
}

TEST_F(ServerUserManagerTest, AcceptedManualRegistrationStoresTheIdAndShowsTheConfirmation) {
  auto c = openManager(kWithKeys);
  // The blanks around the id are trimmed before it is stored, and the fake's accepting the
  // submission shows that From began with "p-77@".
  c->participantIdController->setText(" p-77 ");
  c->verificationCodeController->setText("0815");
  c->onManualRegistration();
  EXPECT_TRUE(c->identityCreated);
  EXPECT_FALSE(c->serverResponse.errorMessage());
  EXPECT_EQ(wallet->wallet->userId, "p-77");
  EXPECT_EQ(wallet->wallet->pubKeysOnServerValid, true);
  EXPECT_EQ(c->verificationCodeController->text(), "");  // the code is wiped
  EXPECT_EQ(world.registered, *wallet->wallet->publicKeysConcat());
  // Stored: the profile read back from the store carries the id.
  auto stored = mc->walletsInBox();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->wallet->userId, "p-77");
  // "OK, verstanden" goes home.
  c->goToIndexPage();
  EXPECT_EQ(nav->top(), "IndexPage");
  EXPECT_EQ(nav->depth(), 1);
}

TEST_F(ServerUserManagerTest, RefusedManualRegistrationRestoresThePreviousIdAndShowsTheMessage) {
  wallet->wallet->userId = "p-old";
  // "p-old" is saved first, so both the profile in memory and the store hold an id to fall back
  // to.
  runSync(mc->onWalletChanged());
  auto c = openManager(kWithKeys);
  c->participantIdController->setText("p-77");
  c->verificationCodeController->setText("9999");
  c->onManualRegistration();
  EXPECT_FALSE(c->identityCreated);
  EXPECT_FALSE(c->serverResponse.waiting);
  ASSERT_TRUE(c->serverResponse.errorMessage());
  EXPECT_NE(c->serverResponse.errorMessage()->find("Falsche Zugangsdaten"), std::string::npos);
  EXPECT_EQ(wallet->wallet->userId, "p-old");
  EXPECT_FALSE(wallet->wallet->credential);
  EXPECT_EQ(c->verificationCodeController->text(), "");
  EXPECT_EQ(c->participantIdController->text(), "p-77");  // the id stays for a correction
  // Saving again after the refusal must still write the old id.
  runSync(mc->onWalletChanged());
  EXPECT_EQ(mc->walletsInBox()[0]->wallet->userId, "p-old");
}

TEST_F(ServerUserManagerTest, TheThreeWaysOn) {
  auto c = openManager(kWithKeys);
  // Opens the key manager route for this server; popping it returns to the user manager.
  c->onGoToServerUserManagerPage();
  ASSERT_EQ(nav->top(), "KeyManagerPage");
  EXPECT_EQ(*nav->topArg<KeyManagerRoute>(), server);
  nav->pop<KeyManagerRoute>(NoResult{});
  EXPECT_EQ(nav->top(), "ServerUserManagerPage");
  // Continuing without verification closes the user manager back to the server page and submits
  // nothing.
  c->onContinueWithoutVerification();
  EXPECT_EQ(nav->top(), "ApiServerPage");
  EXPECT_EQ(world.submissions, 0);
}

TEST(ServerUserManagerTexts, CardsNameTheHost) {
  // The texts are built by static functions, so no controller or server is needed.
  EXPECT_EQ(ServerUserManagerController::automatedText("vote.test"),
            "Der Server \"vote.test\" stellt einen automatisierten Verifizierungsprozess bereit.");
  const std::string created = ServerUserManagerController::identityCreatedText("vote.test");
  EXPECT_NE(created.find("Zugriff auf vote.test erstellt."), std::string::npos);
  EXPECT_EQ(created.back(), 'n');  // "… zu übertragen", no full stop
  EXPECT_EQ(
      ServerUserManagerController::verificationText("vote.test")
          .rfind("In Deinem aktuellen Benutzerprofil ist keine Teilnehmerkennung für den Server vote.test "
                 "vorhanden.",
                 0),
      0u);
}

}  // namespace
}  // namespace zelvor
