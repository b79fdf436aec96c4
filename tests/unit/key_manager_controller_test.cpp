// SPDX-License-Identifier: GPL-3.0-or-later
// The identity check against a scripted key service and voting server, a fake browser window
// and a virtual clock: every state from the open-window card to the confirmation, polling while
// the window is open (also through redirects), follow-ups on the schedule and their caps, each
// unusable status reply, cancelling at each step, back navigation, and what the log never shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "async/async.h"
#include "async/completer.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "fake_voting_server.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/api_server.h"
#include "objects/wallet.h"
#include "test_support.h"
#include "ui/home/index_controller.h"
#include "ui/routes.h"
#include "ui/server_user_manager/key_manager_page_controller.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/s_utils.h"
#include "utils/value/json_reader.h"
#include "virtual_clock.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::FakeVotingServer;
using test::messageType;
using Card = KeyManagerPageController::Card;
using Button = KeyManagerPageController::ErrorButton;

// The session token and credential handed out by the scripted service. Tests search the captured
// log for both to show that neither is ever written in clear.
constexpr const char* kToken = "tok-SECRET-4711";
constexpr const char* kCredential = "cred-GEHEIM-0815";
// Base of every key-service address: status, login, register, renew and logout all hang off it.
const std::string kKeys = "https://vote.test/keys";

// A key service with one session: the login page until the participant logged in, then the
// participant; register and renewal issue the credential. `mode` spoils the status replies.
class KeyService {
 public:
  // Each mode other than normal makes status() return one fixed unusable reply before any session
  // logic runs, so every status call in that mode fails the same way.
  enum class Mode {
    normal,
    notJson,
    http500,
    transportFailure,
    credentialWithoutProfile,
    wrongType,
    httpRedirect
  };

  // Answers every GET the fake server receives and counts each call, spoiled or not. The path of
  // the URL decides whether the call also issues the credential.
  FakeVotingServer::Reply status(const std::string& url) {
    ++statusCalls;
    switch (mode) {
      case Mode::notJson:
        // A plain text body where JSON is expected.
        return std::string("<html>Wartung</html>");
      case Mode::http500:
        // An HTTP 500 whose body is an empty JSON object, so only the status code makes the reply
        // unusable.
        return HttpResult{500, "Internal Server Error", std::string("{}"), {}, HttpFailure::None};
      case Mode::transportFailure:
        // No status code and no body, marked as a transport failure.
        return HttpResult{
            std::nullopt, "No reply from server within 10 seconds", std::nullopt, {}, HttpFailure::Transport};
      case Mode::credentialWithoutProfile:
        // A credential with neither a profile nor a participant id.
        return std::string(R"({"credential": ")") + kCredential + "\"}";
      case Mode::wrongType:
        // A redirect given as a number instead of text.
        return std::string(R"({"redirect": 17})");
      case Mode::httpRedirect:
        // A redirect over plain http to another host, next to a status address that is itself well
        // formed.
        return std::string(R"({"redirect": "http://evil.test/login", "url_status": ")") + kKeys +
               "/status?session=" + kToken + "\"}";
      case Mode::normal:
        break;
    }
    const std::string session = std::string("?session=") + kToken;
    // Register and renew issue the credential only while issuesCredential is set. Once issued it
    // stays issued, so every later status reply carries it too.
    const bool issue = url.find("/register") != std::string::npos || url.find("/renew") != std::string::npos;
    if (issue) issued = issued || issuesCredential;
    // Before login the reply holds only the login redirect (on loginHost) and the status address
    // to poll, with no participant, so the controller must keep polling.
    if (!loggedIn) {
      return std::string(R"({"redirect": ")") + loginHost + "/login" + session + R"(", "url_status": ")" +
             kKeys + "/status" + session + "\"}";
    }
    // The logged-in record has profile id 5 as a JSON number (the controller turns it into the
    // text "5") and participant p-77. Its status is "complete" once issued and otherwise status_,
    // and it also carries the register, renewal and logout addresses.
    std::string record =
        R"({"profile": {"id": 5, "name": "Demo"}, "participant_id": "p-77", "participant_status": ")" +
        std::string(issued ? "complete" : status_) +
        R"(", "email": "demo@example.org", "email_verified": true, )" + R"("url_register": ")" + kKeys +
        "/register" + session + R"(", "url_renewal": ")" + kKeys + "/renew" + session +
        R"(", "url_logout": ")" + kKeys + "/logout" + session + "\"";
    if (issued) record += std::string(R"(, "credential": ")") + kCredential + "\"";
    // Adds a redirect to the otherwise complete participant record.
    if (redirectWhileLoggedIn)
      record += std::string(R"(, "redirect": ")") + loginHost + "/done" + session + "\"";
    return record + "}";
  }

  Mode mode = Mode::normal;
  bool loggedIn = false;
  bool issued = false;
  bool issuesCredential = true;
  bool redirectWhileLoggedIn = false;
  // Participant status shown while nothing is issued. With "complete" the controller asks for a
  // renewal instead of a registration.
  std::string status_ = "unregistered";
  // Host of the login and done redirects. Any value other than kKeys makes the redirect foreign.
  std::string loginHost = kKeys;
  // Tests compare this counter before and after ticks to tell whether polling went on.
  int statusCalls = 0;
};

using test::pumpUntil;

// The fixture holds a running main controller with one decrypted wallet and the index page
// underneath. On top are the server, user-manager and key-manager routes, pushed the way the
// server selection pushes them, and the controller under test is bound to the top route.
class KeyManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mc = test::startMainController((tmp.path() / "data").string());
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    // The key manager writes the participant id into this wallet, and the tests read it back both
    // here and from the main controller's box.
    runSync(mc->onWalletDecrypted(wallet));
    nav->replaceAll<IndexRoute>();
    index = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
    // All GETs go to the key service and all other requests to answer().
    fake.setGetHandler([this](const std::string& url) { return keys.status(url); });
    fake.setHandler([this](const FakeVotingServer::Request& r) { return answer(r); });
    server = fake.server("https://vote.test");
    // The controller starts its first status check at this address.
    server->keyManagerUrl = kKeys + "/status";
    // The pages below, as the server selection leaves them.
    pages.push_back(nav->push<ApiServerRoute>());
    pages.push_back(nav->push<ServerUserManagerRoute>(server));
    pages.push_back(nav->push<KeyManagerRoute>(server));
    // Registered under the current route id, so that releasing the route releases the controller
    // too (see ClosingThePageClosesTheWindow).
    c = ControllerRegistry::instance().put(std::make_shared<KeyManagerPageController>(),
                                           nav->currentRouteId());
    c->initController(server, nav->currentRouteId());
  }
  void TearDown() override {
    c.reset();
    clock.advance(60000);  // let timers of released controllers run out before the clock goes
    test::stopMainController(mc);
  }

  // Plays the voting server's side of the key submission. It decodes the submitted public keys and
  // decrypts the Credential~ field with the server's own key fake.x. Only the expected credential
  // is accepted, and only while refuseSubmission is off; otherwise the reply is rejection 204 with
  // a reason text that the tests look for.
  FakeVotingServer::Reply answer(const FakeVotingServer::Request& r) {
    if (messageType(r) != "key-submission") return std::string("Message-Type: unknown");
    ++submissions;
    auto bytes = crypto::base64Decode(SUtils::mapText(r.map, "Public-Key"));
    auto pk = MyEcCrypt::createPublicKeysFromConcat(*bytes);
    // The x part is marked X25519 before it takes part in decrypting the credential.
    pk.x.kind = KeyKind::X25519;
    auto credential = MyAesCrypt::decryptMessage(fake.x, SUtils::mapText(r.map, "Credential~"), pk.x);
    if (refuseSubmission || !credential || *credential != kCredential)
      return fake.reply(Value::Map{{"Message-Type", Value("rejection-notice")},
                                   {"Rejection-Code", Value(204)},
                                   {"Rejection-Reason", Value("Falsche Zugangsdaten")}});
    return fake.reply(Value::Map{{"Message-Type", Value("key-submission-receipt")}});
  }

  // One second of the schedule.
  void tick(int seconds = 1) { clock.advance(static_cast<uint64_t>(seconds) * 1000); }
  // Each click on open-window makes a new fake window, so this is the one from the latest click;
  // tests that restart keep the earlier one themselves.
  std::shared_ptr<fakes::FakeBrowserWindow> window() const { return platform.browserWindows->last(); }

  // Declared first so that it is destroyed last, after the main controller that stores its data
  // inside it.
  test::TempDir tmp;
  test::VirtualClock clock;
  fakes::FakePlatform platform;
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  FakeVotingServer fake;
  KeyService keys;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<IndexController> index;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<KeyManagerPageController> c;
  // Tasks returned by the route pushes, kept for the whole test.
  std::vector<Task<std::optional<NoResult>>> pages;
  int submissions = 0;
  bool refuseSubmission = false;
};

// Walks the whole path: the first check finds no login, a window is opened on request, polling
// goes on through the login redirect, the participant becomes known, the keys are submitted, and
// the identity ends up in the wallet.
TEST_F(KeyManagerTest, FromTheOpenWindowCardToTheConfirmation) {
  test::LogCapture log;
  // The first status check runs at once and yields the login redirect, which becomes windowUrl.
  c->startRegistration();
  EXPECT_EQ(c->regStatus, RegStatus::startLogin);
  EXPECT_EQ(c->card(), Card::openWindow);  // shown from the start; the window opens on request
  EXPECT_TRUE(c->openWindowEnabled());
  EXPECT_EQ(c->windowUrl, kKeys + "/login?session=" + kToken);
  EXPECT_FALSE(c->isForeignRedirect);
  EXPECT_EQ(platform.browserWindows->windows.size(), 0u);

  c->onOpenBrowserWindow();
  ASSERT_TRUE(window());
  EXPECT_TRUE(window()->open);
  EXPECT_EQ(window()->shown, std::vector<std::string>{kKeys + "/login?session=" + kToken});
  // The window allows media only from the key-service host.
  EXPECT_EQ(platform.browserWindows->mediaHosts, std::vector<std::string>{"vote.test"});
  EXPECT_TRUE(c->webTabIsOpen);
  // The address is cleared once it has been handed to the window.
  EXPECT_EQ(c->windowUrl, "");
  EXPECT_EQ(c->card(), Card::verifying);  // the page keeps a card with "abbrechen"

  // Not logged in yet: every second a check, and the redirect does not end the polling.
  const int before = keys.statusCalls;
  // Each tick advances one second of virtual time and triggers exactly one check.
  tick();
  tick();
  tick();
  EXPECT_EQ(keys.statusCalls, before + 3);
  EXPECT_TRUE(window()->open);
  EXPECT_EQ(fake.gets().back(), kKeys + "/status?session=" + kToken);

  keys.loggedIn = true;
  tick();  // the participant is known: the window closes, the credential is asked for
  EXPECT_FALSE(window()->open);
  // Closing the window also clears its stored data, once.
  EXPECT_EQ(window()->clears, 1);
  ASSERT_TRUE(c->keyData);
  EXPECT_EQ(c->keyData->participantId, "p-77");
  EXPECT_EQ(c->keyData->profileId, "5");
  EXPECT_EQ(submissions, 0);
  // The register call waits for the next tick rather than following at once.
  tick();  // register, on the schedule
  EXPECT_EQ(fake.gets().back(), kKeys + "/register?session=" + kToken);
  EXPECT_EQ(submissions, 1);
  EXPECT_EQ(c->regStatus, RegStatus::finish);
  EXPECT_EQ(c->card(), Card::finish);
  EXPECT_FALSE(c->serverResponse.waiting);
  EXPECT_EQ(wallet->wallet->userId, "p-77");
  EXPECT_EQ(wallet->wallet->pubKeysOnServerValid, true);
  EXPECT_EQ(mc->walletsInBox()[0]->wallet->userId, "p-77");
  EXPECT_NE(c->identityCreatedText().find("Zugriff auf vote.test erstellt"), std::string::npos);

  // Nothing more is polled once finished; secrets never reached the log.
  const int done = keys.statusCalls;
  // Five more seconds after finishing bring no further status call.
  tick(5);
  EXPECT_EQ(keys.statusCalls, done);
  EXPECT_FALSE(log.contains(kCredential));
  EXPECT_FALSE(log.contains(kToken));
  EXPECT_TRUE(log.contains("***"));  // the record was logged, its credential masked

  // "OK, verstanden" goes home.
  c->goToIndexPage();
  EXPECT_EQ(nav->top(), "IndexPage");
}

TEST_F(KeyManagerTest, ARenewalIsAskedForWhenTheParticipantIsRegisteredAlready) {
  keys.loggedIn = true;
  keys.status_ = "complete";
  // The first reply already names the participant, so the controller goes straight to checking,
  // and the next tick asks for a renewal because the status is "complete".
  c->startRegistration();  // logged in already (a session of the browser): no window needed
  EXPECT_EQ(c->card(), Card::verifying);
  tick();
  EXPECT_EQ(fake.gets().back(), kKeys + "/renew?session=" + kToken);
  EXPECT_EQ(c->regStatus, RegStatus::finish);
}

// A status that carries the credential leads to registration even when the login page lay on
// another host.
TEST_F(KeyManagerTest, AForeignRedirectStillEndsInRegistration) {
  // The login page lies on a host other than the key service, which marks the redirect as foreign.
  keys.loginHost = "https://login.other.test";
  keys.issuesCredential = true;
  c->startRegistration();
  EXPECT_TRUE(c->isForeignRedirect);
  c->onOpenBrowserWindow();
  tick();
  keys.loggedIn = true;
  // Setting issued directly makes the first known status carry the credential without any register
  // call.
  keys.issued = true;  // the service hands the credential out with the first known status
  tick();
  EXPECT_FALSE(window()->open);
  EXPECT_EQ(c->regStatus, RegStatus::finish);
  EXPECT_EQ(submissions, 1);
}

// The same controller is restarted once per mode, and every first check must end in the error card
// without ever opening a window or leaking the credential.
TEST_F(KeyManagerTest, UnusableStatusRepliesShowTheErrorCard) {
  struct Case {
    KeyService::Mode mode;
    const char* name;
  } cases[] = {{KeyService::Mode::notJson, "not JSON"},
               {KeyService::Mode::http500, "HTTP 500"},
               {KeyService::Mode::transportFailure, "time-out"},
               {KeyService::Mode::credentialWithoutProfile, "credential without profile"},
               {KeyService::Mode::wrongType, "redirect of the wrong type"},
               {KeyService::Mode::httpRedirect, "plain http redirect to another host"}};
  for (const auto& k : cases) {
    keys.mode = k.mode;
    test::LogCapture log;
    c->startRegistration();
    EXPECT_EQ(c->regStatus, RegStatus::error) << k.name;
    // The first check failed: the error card, not an open-window card with nothing to open.
    EXPECT_EQ(c->card(), Card::error) << k.name;
    EXPECT_FALSE(c->waitingForOpenWindowClick) << k.name;
    EXPECT_FALSE(c->keyServerRequest) << k.name;
    EXPECT_FALSE(log.contains(kCredential)) << k.name;
    EXPECT_EQ(platform.browserWindows->windows.size(), 0u) << k.name;
  }
  // Error buttons: without redirect and participant only the first three.
  std::vector<Button> shown;
  // The buttons are read after the last case, which gave no participant.
  for (const auto& b : c->errorButtons()) shown.push_back(b.button);
  EXPECT_EQ(shown, (std::vector<Button>{Button::back, Button::restart, Button::checkStatus}));
}

TEST_F(KeyManagerTest, InTheErrorStateAStatusCheckReadsTheReplyButGoesNoFurther) {
  keys.mode = KeyService::Mode::notJson;
  c->startRegistration();
  ASSERT_EQ(c->regStatus, RegStatus::error);
  keys.mode = KeyService::Mode::normal;
  keys.loggedIn = true;
  // The check stores the new record in keyData but leaves the error state. Because a participant
  // is now known, the Logout, Register and Renewal buttons join the first three.
  c->requestApiStatus();  // "Check Status"
  EXPECT_EQ(c->regStatus, RegStatus::error);
  ASSERT_TRUE(c->keyData);
  std::vector<std::string> labels;
  for (const auto& b : c->errorButtons()) labels.push_back(b.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Zurück", "Verifizierung erneut starten", "Check Status",
                                              "Logout", "Register", "Renewal"}));
  // Ticks in the error state submit nothing.
  tick(3);
  EXPECT_EQ(submissions, 0);
  // Only "Verifizierung erneut starten" leaves the state.
  c->startRegistration();
  tick();
  EXPECT_EQ(c->regStatus, RegStatus::finish);
}

TEST_F(KeyManagerTest, PollingEndsAfterItsLimitInTheErrorCard) {
  // The limit is lowered so that ten ticks without login exceed it. The controller then closes the
  // window, sets an error message and stops polling.
  c->maxPolls = 3;
  c->startRegistration();
  c->onOpenBrowserWindow();
  tick(10);
  EXPECT_EQ(c->regStatus, RegStatus::error);
  EXPECT_FALSE(window()->open);
  ASSERT_TRUE(c->serverResponse.errorMessage());
  const int calls = keys.statusCalls;
  tick(10);
  EXPECT_EQ(keys.statusCalls, calls);
}

TEST_F(KeyManagerTest, FollowUpsWithoutACredentialAreCapped) {
  keys.loggedIn = true;
  keys.issuesCredential = false;
  // With issuesCredential off, register never yields a credential, so each follow-up finds none
  // until the cap of two is reached.
  c->maxAutomaticFollowUps = 2;
  c->startRegistration();
  tick(10);
  EXPECT_EQ(c->regStatus, RegStatus::error);
  // One check to start, then follow-ups one second apart, never in a tight loop.
  EXPECT_EQ(keys.statusCalls, 3);
}

TEST_F(KeyManagerTest, CancellingAtEachStep) {
  // On the open-window card.
  c->startRegistration();
  c->onUserAbort();
  EXPECT_EQ(c->regStatus, RegStatus::canceled);
  EXPECT_EQ(c->card(), Card::canceled);

  // The participant closes the window: canceled, and polling stops.
  c->startRegistration();
  c->onOpenBrowserWindow();
  tick();
  // Simulates the participant closing the window themselves.
  window()->userCloses();
  EXPECT_EQ(c->regStatus, RegStatus::canceled);
  EXPECT_FALSE(c->webTabIsOpen);
  const int calls = keys.statusCalls;
  tick(5);
  EXPECT_EQ(keys.statusCalls, calls);

  // Restarting closes a window still open.
  c->startRegistration();
  c->onOpenBrowserWindow();
  auto first = window();
  // A second start while the first window is still open closes that window exactly once.
  c->startRegistration();
  EXPECT_FALSE(first->open);
  EXPECT_EQ(first->closes, 1);
}

TEST_F(KeyManagerTest, AbbrechenDuringTheSubmissionStillLetsItsOutcomeArrive) {
  auto gate = std::make_shared<Completer<bool>>();
  // Holds back the reply to the key submission until the gate completes, so the test can act while
  // the submission is pending.
  fake.setGate([gate](const FakeVotingServer::Request& r) -> Task<void> {
    if (messageType(r) == "key-submission") co_await gate->wait();
  });
  keys.loggedIn = true;
  keys.issued = true;
  // Logged in with the credential already issued, the start goes straight to submitting the keys.
  c->startRegistration();
  EXPECT_EQ(c->regStatus, RegStatus::registerKeys);
  EXPECT_EQ(c->card(), Card::registerKeys);
  EXPECT_TRUE(c->serverResponse.waiting);
  c->requestApiStatus();  // checks are ignored while the keys are submitted
  // Cancelling only changes the shown state. Once the gate opens, the receipt still arrives and
  // turns the state into finish.
  c->onUserAbort();
  EXPECT_EQ(c->regStatus, RegStatus::canceled);
  gate->complete(true);
  // Pumps the main loop until the outcome replaces the canceled state, or fails.
  ASSERT_TRUE(pumpUntil([&] { return c->regStatus != RegStatus::canceled; }));
  EXPECT_EQ(c->regStatus, RegStatus::finish);
  EXPECT_EQ(submissions, 1);
}

TEST_F(KeyManagerTest, ARefusedSubmissionPutsThePreviousIdentityBack) {
  // A previous identity that the refused submission must put back.
  wallet->wallet->userId = "p-old";
  refuseSubmission = true;
  keys.loggedIn = true;
  keys.issued = true;
  c->startRegistration();
  EXPECT_EQ(c->regStatus, RegStatus::error);
  EXPECT_EQ(c->card(), Card::error);
  EXPECT_EQ(wallet->wallet->userId, "p-old");
  EXPECT_FALSE(wallet->wallet->credential);
  ASSERT_TRUE(c->serverResponse.errorMessage());
  EXPECT_NE(c->serverResponse.errorMessage()->find("Falsche Zugangsdaten"), std::string::npos);
}

TEST_F(KeyManagerTest, BackNavigationAbortsAndClosesTheWindowButGoesHomeWhenFinished) {
  c->startRegistration();
  c->onOpenBrowserWindow();
  // While a run is open, onWillPop aborts it, closes the window and returns true, and polling
  // stops.
  EXPECT_TRUE(c->onWillPop());
  EXPECT_EQ(c->regStatus, RegStatus::aborted);
  EXPECT_FALSE(window()->open);
  const int calls = keys.statusCalls;
  tick(3);
  EXPECT_EQ(keys.statusCalls, calls);

  keys.loggedIn = true;
  keys.issued = true;
  c->startRegistration();
  ASSERT_EQ(c->regStatus, RegStatus::finish);
  // Once finished, onWillPop returns false and has already put the index page on top.
  EXPECT_FALSE(c->onWillPop());
  EXPECT_EQ(nav->top(), "IndexPage");
}

TEST_F(KeyManagerTest, AWindowThatCannotBeMadeShowsTheErrorInsteadOfWaiting) {
  // Makes the platform refuse to create browser windows.
  platform.browserWindows->unavailable = true;
  c->startRegistration();
  c->onOpenBrowserWindow();
  EXPECT_EQ(c->regStatus, RegStatus::error);
  EXPECT_FALSE(c->webTabIsOpen);
  // The platform's own refusal text is shown, prefixed with "[ERROR]: ".
  EXPECT_EQ(c->serverResponse.errorMessage(),
            std::string("[ERROR]: ") + platform.browserWindows->unavailableText);
}

TEST_F(KeyManagerTest, ClosingThePageClosesTheWindow) {
  c->startRegistration();
  c->onOpenBrowserWindow();
  auto w = window();
  // Popping to the index releases the key-manager route. With the test's own reference dropped as
  // well, the controller's window closes.
  nav->popTo<IndexRoute>();  // the route is released with its controller
  c.reset();
  EXPECT_FALSE(w->open);
}

TEST(KeyManagerHelpers, AddressesAndLogLines) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"https://keys.test/status", true}, {"http://localhost:8080/x", true},
               {"http://127.0.0.1/x", true},       {"http://[::1]:9/x", true},
               {"http://keys.test/status", false}, {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},      {"https:///nohost", false},
               {"ftp://keys.test/", false},        {"", false}};
  for (const auto& k : cases) EXPECT_EQ(KeyManagerPageController::acceptableAddress(k.url), k.ok) << k.url;
  // Query and fragment are dropped, so a session token in the query never reaches the log.
  EXPECT_EQ(KeyManagerPageController::addressForLog("https://k.test/s?session=abc#x"), "https://k.test/s");
  // The host comes back lower-cased and without its port.
  EXPECT_EQ(KeyManagerPageController::hostOf("https://Keys.TEST:8443/a"), "keys.test");

  const Value record(
      Value::Map{{"credential", Value("geheim")},
                 {"url_status", Value("https://k.test/s?session=abc")},
                 {"profile", Value(Value::Map{{"session_token", Value("t1")}, {"id", Value(3)}})}});
  // The logged record must hide the credential, the session token nested in the profile and the
  // query of each address, while keeping the address itself.
  const std::string line = KeyManagerPageController::recordForLog(record);
  EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
  EXPECT_EQ(line.find("abc"), std::string::npos) << line;
  EXPECT_EQ(line.find("t1"), std::string::npos) << line;
  EXPECT_NE(line.find("https://k.test/s"), std::string::npos) << line;
}

TEST(KeyDataTest, FromMap) {
  // fromMap needs a participant_id and a profile that is an object. A profile without an id gives
  // the text "null", and a url_register of the wrong type makes it fail and set the optional flag.
  auto parse = [](const char* json) { return KeyData::fromMap(JsonReader::read(json)->asMap()); };
  EXPECT_FALSE(parse(R"({"profile": {"id": "a"}})"));                 // no participant_id
  EXPECT_FALSE(parse(R"({"participant_id": "p", "profile": "x"})"));  // profile no object
  auto noId = parse(R"({"participant_id": "p", "profile": {}})");
  ASSERT_TRUE(noId);
  EXPECT_EQ(noId->profileId, "null");
  bool wrong = false;
  EXPECT_FALSE(KeyData::fromMap(
      JsonReader::read(R"({"participant_id": "p", "profile": {}, "url_register": 3})")->asMap(), &wrong));
  EXPECT_TRUE(wrong);
}

}  // namespace
}  // namespace zelvor
