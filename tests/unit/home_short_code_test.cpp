// SPDX-License-Identifier: GPL-3.0-or-later
// Short codes typed on the home and the new-keys check, against a live sandbox: a code with a
// lot code leads to the event's votings with the code redeemed; the same code again opens
// them without a word, another code for the same event says "bereits vorhanden"; a code
// without lot code opens the lot-code page; the long and old forms; failures keep the field
// and say why. The new-keys check redeems a deposited lot code once, refuses to run for the
// reasons it logs, and stops when the profile is locked or another server is chosen.
#include <gtest/gtest.h>

#include <regex>
#include <stdlib.h>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/server_list_service.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "ui/event/event_controller.h"
#include "ui/home/index_controller.h"
#include "ui/home/shortcode_controller.h"
#include "ui/routes.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::pumpUntil;
using test::SandboxProcess;

// Fixture for the short-code tests: one sandbox for the whole suite and, per test, a fresh main
// controller over a temporary data directory, the unlocked profile "Anna" and an IndexController
// registered under the home route.
class HomeShortCodeTest : public ::testing::Test {
 protected:
  // The sandbox's CA file and server-list address are put in the environment before any request is
  // made; they are set only when it came up, and SetUp's assertion then fails each test instead.
  static void SetUpTestSuite() {
    sb = new SandboxProcess(SandboxProcess::Use::SharedIfRunning);
    if (sb->ok()) {
      setenv("ZELVOR_CA_FILE", sb->caFile().c_str(), 1);
      setenv("ZELVOR_SERVER_LIST_URL", sb->serverListUrl().c_str(), 1);
    }
  }
  // Undoes the environment and deletes the sandbox after the last test of the suite.
  static void TearDownTestSuite() {
    unsetenv("ZELVOR_CA_FILE");
    unsetenv("ZELVOR_SERVER_LIST_URL");
    delete sb;
    sb = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sb && sb->ok());
    mc = test::startMainController((tmp.path() / "data").string());
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    // The decrypted profile is handed to the main controller before any code is typed; the lock
    // case in FailuresKeepTheFieldAndSayWhy shows a submit fails without an unlocked profile.
    runSync(mc->onWalletDecrypted(wallet));
    nav->replaceAll<IndexRoute>();
    // Registered under the home route's id, so the controller belongs to that page; homeRouteId
    // gets the same id.
    ic = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
    ic->homeRouteId = nav->currentRouteId();
    runSync(ic->initController());
  }
  void TearDown() override {
    // The fixture's reference is dropped before the routes are replaced and the main controller is
    // stopped.
    ic.reset();
    nav->replaceAll<IndexRoute>();
    test::stopMainController(mc);
  }
  // One fresh lot code for the event from the sandbox; if the count is wrong a failure is recorded
  // and an empty string returned, so the test fails at its own checks instead of indexing an empty
  // vector.
  std::string code(const std::string& eventId) {
    auto codes = sb->issueLotCodes(eventId, 1);
    EXPECT_EQ(codes.size(), 1u);
    return codes.empty() ? std::string() : codes[0];
  }
  // Types the text into the field and presses "weiter".
  void submit(const std::string& text) {
    ic->shortCodeController->shortCodeTextController->setText(text);
    runSync(ic->onShortCodeSubmit());
    // Whatever the outcome, the controller must no longer be waiting on the server once the submit
    // has finished.
    EXPECT_FALSE(ic->serverResponse.waiting);
  }
  std::string field() const { return ic->shortCodeController->shortCodeTextController->text(); }
  std::string hostAndPort() const { return sb->url().substr(std::string("https://").size()); }

  static SandboxProcess* sb;
  test::TempDir tmp;
  fakes::FakePlatform platform;
  // The navigator the controllers push their pages on, so top() and topArg() show where a submit
  // led.
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<IndexController> ic;
};
SandboxProcess* HomeShortCodeTest::sb = nullptr;

TEST_F(HomeShortCodeTest, ALotCodeLeadsToTheVotingsOnceAndAnotherCodeIsNotRedeemed) {
  const std::string first = code("mv-2025");
  // Opened before the submit so every log line it causes can be searched for the lot code.
  test::LogCapture log;
  submit(first + "@sandbox/mv-2025");
  // The streamed text is evaluated only when the assertion fails, that is when errorMessage is
  // set.
  ASSERT_FALSE(ic->errorMessage) << ic->errorMessage->displayText;
  ASSERT_EQ(nav->top(), "VotingListPage");
  const auto* args = nav->topArg<VotingListRoute>();
  ASSERT_TRUE(args && args->account && args->event && args->server);
  EXPECT_TRUE(args->account->isValidAccount());
  EXPECT_EQ(args->event->id, "mv-2025");
  EXPECT_EQ(args->server->serverUrl, sb->url());
  EXPECT_EQ(field(), "");
  EXPECT_FALSE(log.contains(first));  // the lot code never reaches a log line
  // Kept to show that the later submit with another code for this event reuses the same account.
  const auto account = args->account;
  nav->pop();

  // The same code again: straight to the votings, nothing asked.
  submit(first + "@sandbox/mv-2025");
  EXPECT_EQ(nav->top(), "VotingListPage");
  // The repeat shows no dialog at all, not even a notice.
  EXPECT_TRUE(platform.dialogs->calls.empty());
  nav->pop();

  // Another code for the same event: "bereits vorhanden", then the votings with the account held.
  const std::string second = code("mv-2025");
  submit(second + "@sandbox/mv-2025");
  // Exactly one dialog; its title is compared byte for byte, including the space before the
  // closing quote and none before "bereits".
  ASSERT_EQ(platform.dialogs->calls.size(), 1u);
  EXPECT_EQ(platform.dialogs->calls[0].title,
            "Zugangsdaten für das Event 'Ordentliche Mitgliederversammlung 2025 'bereits vorhanden");
  EXPECT_EQ(platform.dialogs->calls[0].message,
            "Du besitzt bereits gültige Zugangsdaten für das Event.\n\nDieser Zugangscode wird daher NICHT "
            "eingelöst");
  EXPECT_EQ(nav->top(), "VotingListPage");
  EXPECT_EQ(nav->topArg<VotingListRoute>()->account, account);
  // The second code was not redeemed: another profile can still use it.
  auto other = test::newProfile("Bert", test::units("pw-bert"));
  auto server = std::make_shared<ApiServer>(sb->url());
  // The server's details are fetched before the lot is requested from it.
  ASSERT_TRUE(runSync(server->requestServerDetails()).isOk());
  auto event = std::make_shared<VotingEvent>("mv-2025");
  CredentialResponse redeemed = runSync(other->requestCredentialsFromLot(event, second, server, nullptr));
  EXPECT_TRUE(redeemed.lotOk && redeemed.submissionOk);
}

TEST_F(HomeShortCodeTest, WithoutLotCodeTheLotPageOpensAndTheFormsNameTheSameEvent) {
  // Each case gives the typed text, the page expected on top and the event id the route must
  // carry; the first three name no lot code and open the lot page, the last one adds a code and
  // opens the votings.
  const struct {
    std::string text;
    const char* route;
    const char* eventId;
  } cases[] = {
      {"sandbox/amv-2025", "EventLotPage", "amv-2025"},
      {"amv-2025.sandbox", "EventLotPage", "amv-2025"},
      {hostAndPort() + "/ortsverein-nord/jahreshauptversammlung-2025", "EventLotPage",
       "ortsverein-nord/jahreshauptversammlung-2025"},
      {code("ortsverein-nord/jahreshauptversammlung-2025") + "@" + hostAndPort() +
           "/ortsverein-nord/jahreshauptversammlung-2025",
       "VotingListPage", "ortsverein-nord/jahreshauptversammlung-2025"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    submit(c.text);
    ASSERT_FALSE(ic->errorMessage) << ic->errorMessage->displayText;
    ASSERT_EQ(nav->top(), c.route);
    if (nav->top() == "EventLotPage") {
      const auto* args = nav->topArg<EventLotRoute>();
      ASSERT_TRUE(args && args->controller && args->event);
      EXPECT_EQ(args->event->id, c.eventId);
      // The lot page's controller has its current and its selected event set to the very object
      // the route carries.
      EXPECT_EQ(args->controller->currentEvent, args->event);
      EXPECT_EQ(args->controller->selectedEvent, args->event);
    } else {
      EXPECT_EQ(nav->topArg<VotingListRoute>()->event->id, c.eventId);
    }
    EXPECT_EQ(field(), "");
    // Popping returns to the home page, so every case starts from there.
    nav->pop();
  }
}

TEST_F(HomeShortCodeTest, FailuresKeepTheFieldAndSayWhy) {
  // Each case pairs a typed text with a piece of the expected message; the empty piece matches any
  // message, since find("") gives 0.
  const struct {
    std::string text;
    std::string message;  // contained in the message bar's text
  } cases[] = {
      {"justtext", "Invalid Shortcode"},
      {"a/b/c/d", "Invalid Shortcode"},
      {"x@evil.example.org:99999/a/b", "Invalid Shortcode"},
      {"x@nirgendwo/mv-2025", ShortCodeController::kUnknownServer},
      {"x@sandbox/gibt-es-nicht", "gibt-es-nicht"},
      {"x@localhost:1/a/b", ""},  // nothing listens there: the details request fails
  };
  // A code resolved before: its event must not linger into the next code.
  submit("sandbox/amv-2025");
  // A code resolved successfully first leaves an event in the short-code controller; each failing
  // case below checks it has been cleared.
  ASSERT_EQ(nav->top(), "EventLotPage");
  nav->pop();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    submit(c.text);
    ASSERT_TRUE(ic->errorMessage);
    EXPECT_NE(ic->errorMessage->displayText.find(c.message), std::string::npos) << ic->errorMessage->displayText;
    // The typed text stays in the field so it can be corrected, and no page is opened.
    EXPECT_EQ(field(), c.text);
    EXPECT_EQ(nav->top(), "IndexPage");
    EXPECT_FALSE(ic->shortCodeController->event);
  }
  // No profile unlocked.
  runSync(mc->lockWallet());
  // With the profile locked even a form that worked before fails, and the message says "Wallet not
  // encrypted".
  submit("sandbox/amv-2025");
  ASSERT_TRUE(ic->errorMessage);
  EXPECT_NE(ic->errorMessage->displayText.find("Wallet not encrypted"), std::string::npos);
}

TEST_F(HomeShortCodeTest, TheFieldIsClearedOnlyWhenItStillHoldsTheSubmittedCode) {
  const std::string lot = code("mv-2025");
  ic->shortCodeController->shortCodeTextController->setText(lot + "@sandbox/mv-2025");
  bool done = false;
  // The submit runs as a spawned coroutine so the test can act while it waits; ic is passed by
  // value to keep the controller alive, and done is set once the submit returns.
  spawn([](std::shared_ptr<IndexController> ic, bool* done) -> Task<void> {
    co_await ic->onShortCodeSubmit();
    *done = true;
  }(ic, &done));
  // The main loop is pumped until the request is in flight, so the text below is typed while the
  // submit waits on the server.
  ASSERT_TRUE(pumpUntil([&] { return ic->serverResponse.waiting; }));
  // The submit still opens the votings, but since the field no longer holds the submitted code it
  // leaves this text in place.
  ic->shortCodeController->shortCodeTextController->setText("neu getippt");
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_FALSE(ic->errorMessage);
  EXPECT_EQ(nav->top(), "VotingListPage");
  EXPECT_EQ(field(), "neu getippt");
}

// The new-keys check on the second server, where a participant registers by hand.
class HomeNewKeysTest : public HomeShortCodeTest {
 protected:
  // The own account registered on the second server; the participant's id.
  std::string registerOnSecondServer() {
    // The sandbox's server list must have two entries; the second one is where the participant
    // registers by hand.
    auto servers = runSync(ServerListService::createServerListFromAssetUrl());
    EXPECT_EQ(servers.size(), 2u);
    if (servers.size() != 2) return "";
    second = servers[1];
    EXPECT_TRUE(runSync(second->requestServerDetails()).isOk());
    // The sandbox issues a participant on server "ohne-pruefung"; its printed output is searched
    // for the two values.
    auto issued = sb->admin({"issue-participant", "--server", "ohne-pruefung"});
    std::smatch m;
    // Group 1 is the participant id, group 2 the verification code; with no match m stays empty
    // and "" is returned.
    EXPECT_TRUE(issued && std::regex_search(*issued, m, std::regex("Teilnehmerkennung: (\\S+)\nVerifizierungscode: (\\S+)")));
    if (m.empty()) return "";
    auto own = wallet->wallet;
    own->userId = m[1];
    // The verification code becomes the account's credential, held as secure bytes.
    own->credential = SecureBytes(std::string_view(m[2].str()));
    EXPECT_TRUE(runSync(own->submitIdToServer(second)).isOk());
    wallet->addServer(second);
    // The profile is saved with the added server, allowing earlier stored versions to remain.
    EXPECT_TRUE(runSync(mc->saveWallet(wallet, WalletSaver::EarlierVersions::MayStay)));
    ic->setApiServer(second);
    // The home controller is pointed at the second server and its keys marked valid, which is what
    // checkForNewKeys requires before it runs (see RefusalsAreLoggedAndChangeNothing).
    own->pubKeysOnServerValid = true;
    return m[1];
  }
  std::shared_ptr<ApiServer> second;
};

TEST_F(HomeNewKeysTest, ADepositedLotCodeIsRedeemedOnceWithItsAlert) {
  const std::string participant = registerOnSecondServer();
  ASSERT_FALSE(participant.empty());
  // The sandbox deposits a lot code for the participant and event jhv-2025; before the check the
  // profile has no account for that event.
  ASSERT_TRUE(sb->admin({"deposit", "--server", "ohne-pruefung", "--event", "jhv-2025", "--participant", participant}));
  ASSERT_FALSE(wallet->accountForEvent(*second, "jhv-2025", true));
  test::LogCapture log;
  runSync(ic->checkForNewKeys());
  EXPECT_FALSE(ic->checkingNewKeys);
  EXPECT_TRUE(second->keysChecked);
  auto account = wallet->accountForEvent(*second, "jhv-2025", true);
  ASSERT_TRUE(account);
  EXPECT_TRUE(account->isValidAccount());
  ASSERT_EQ(platform.dialogs->calls.size(), 1u);
  EXPECT_EQ(platform.dialogs->calls[0].title, "Neue Zugangsschlüssel");
  EXPECT_NE(platform.dialogs->calls[0].message.find("Du hast für die Veranstaltung \""), std::string::npos);
  EXPECT_NE(platform.dialogs->calls[0].message.find("\" neue Schlüssel erhalten"), std::string::npos);
  // The lot code itself is not matched, only the log line's prefix.
  EXPECT_TRUE(log.contains("_checkForNewKeys: lotCodeFromDeposit: "));
  // The profile was stored with the new account.
  auto stored = mc->getYamlWallet(*wallet->walletId());
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find("jhv-2025"), std::string::npos);

  // A second check finds the event redeemed: nothing more.
  runSync(ic->checkForNewKeys());
  EXPECT_EQ(platform.dialogs->calls.size(), 1u);
}

TEST_F(HomeNewKeysTest, RefusalsAreLoggedAndChangeNothing) {
  ASSERT_FALSE(registerOnSecondServer().empty());
  auto own = wallet->wallet;
  // Each case breaks one precondition of checkForNewKeys, and its log line names the reason the
  // check did not run.
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* logLine;
  } cases[] = {
      {"not tested", [&] { own->pubKeysOnServerValid.reset(); }, "checkForNewKeys: Not checked; pubKeysOnServerValid == null"},
      {"differing keys", [&] { own->pubKeysOnServerValid = false; }, "checkForNewKeys: Not checked; pubKeysOnServerValid != true"},
      {"no server", [&] { ic->setApiServer(nullptr); }, "checkForNewKeys: Not checked; server == null"},
      {"empty url", [&] { ic->setApiServer(std::make_shared<ApiServer>("")); }, "checkForNewKeys: Not checked; server url: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every pass restores the working state first, so only the case's arrange differs; keysChecked
    // is reset so its staying false shows the check did not run.
    ic->setApiServer(second);
    own->pubKeysOnServerValid = true;
    second->keysChecked = false;
    c.arrange();
    test::LogCapture log;
    runSync(ic->checkForNewKeys());
    EXPECT_TRUE(log.contains(c.logLine));
    EXPECT_FALSE(second->keysChecked);
    EXPECT_FALSE(ic->checkingNewKeys);
  }
}

TEST_F(HomeNewKeysTest, ALockOrAnotherServerDuringTheCheckEndsIt) {
  const std::string participant = registerOnSecondServer();
  ASSERT_FALSE(participant.empty());
  ASSERT_TRUE(sb->admin({"deposit", "--server", "ohne-pruefung", "--event", "jhv-2025", "--participant", participant}));
  // The first pass switches servers during the check and leaves a different server set, so the
  // second pass restores the second server and the key flag before locking the profile.
  for (const bool lock : {false, true}) {
    SCOPED_TRACE(lock ? "locked" : "another server");
    if (lock) {
      ic->setApiServer(second);
      wallet->wallet->pubKeysOnServerValid = true;
    }
    bool done = false;
    spawn([](std::shared_ptr<IndexController> ic, bool* done) -> Task<void> {
      co_await ic->checkForNewKeys();
      *done = true;
    }(ic, &done));
    // The main loop is pumped until the check is underway; only then does the test lock the
    // profile or change the server.
    ASSERT_TRUE(pumpUntil([&] { return ic->checkingNewKeys; }));
    if (lock)
      runSync(mc->lockWallet());
    else
      ic->setApiServer(std::make_shared<ApiServer>(sb->url()));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(ic->checkingNewKeys);
    EXPECT_TRUE(platform.dialogs->calls.empty());
    // In both passes the check ends without a dialog and without an account for the event.
    EXPECT_FALSE(wallet->accountForEvent(*second, "jhv-2025", true));
  }
}

TEST_F(HomeNewKeysTest, DepositsThatCannotBeUsedSayFehlerTheUndecryptableOnlyOnce) {
  const std::string participant = registerOnSecondServer();
  ASSERT_FALSE(participant.empty());
  ASSERT_TRUE(sb->admin({"deposit", "--server", "ohne-pruefung", "--event", "jhv-2025", "--participant", participant}));
  const std::string fehler = "Du hast für die Veranstaltung \"";
  // Counts "Fehler" dialogs whose message starts with the event sentence and contains the sentence
  // about keys that could not be decrypted.
  auto fehlerAlerts = [&] {
    size_t n = 0;
    for (const auto& call : platform.dialogs->calls)
      if (call.title == "Fehler" && call.message.rfind(fehler, 0) == 0 &&
          call.message.find("\" Schlüssel erhalten, diese konnten jedoch nicht entschüsselt werden.") !=
              std::string::npos)
        ++n;
    return n;
  };
  // Sets the sandbox's deposit fault mode for this participant; "none" switches it off again.
  auto fault = [&](const char* mode) {
    ASSERT_TRUE(sb->admin({"deposit-fault", "--server", "ohne-pruefung", "--mode", mode, "--participant", participant}));
  };

  // A reply without its sender: no deposit can be read, and every check says so.
  fault("no-sender");
  // With no sender every check alerts again: the count goes to 1, then 2.
  runSync(ic->checkForNewKeys());
  EXPECT_EQ(fehlerAlerts(), 1u);
  runSync(ic->checkForNewKeys());
  EXPECT_EQ(fehlerAlerts(), 2u);

  // A code that does not decrypt: said once and recorded, also over a restart.
  fault("undecryptable");
  // The undecryptable code alerts once, taking the count to 3; the next check adds nothing.
  runSync(ic->checkForNewKeys());
  EXPECT_EQ(fehlerAlerts(), 3u);
  runSync(ic->checkForNewKeys());
  EXPECT_EQ(fehlerAlerts(), 3u);
  const std::string id = *wallet->walletId();
  ic.reset();
  test::stopMainController(mc);
  // A restart over the same data directory: the profile is reloaded from its stored YAML,
  // decrypted with the same password and given a new home controller, and the count staying at 3
  // shows the undecryptable code was recorded in the stored profile.
  mc = test::startMainController((tmp.path() / "data").string());
  wallet = Wallet::fromYaml(*mc->getYamlWallet(id));
  ASSERT_TRUE(wallet && wallet->decryptAccounts(test::units("pw-anna")));
  runSync(mc->onWalletDecrypted(wallet));
  nav->replaceAll<IndexRoute>();
  ic = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
  runSync(ic->initController());
  // The server object now comes from the reloaded profile, so the old pointer is replaced.
  second = wallet->getServerByUrl(second->serverUrl);
  ASSERT_TRUE(second);
  ic->setApiServer(second);
  wallet->wallet->pubKeysOnServerValid = true;
  runSync(ic->checkForNewKeys());
  EXPECT_EQ(fehlerAlerts(), 3u);
  EXPECT_FALSE(wallet->accountForEvent(*second, "jhv-2025", true));

  // The fault gone: the deposit is redeemed.
  fault("none");
  runSync(ic->checkForNewKeys());
  // Once the fault is gone the same deposit is redeemed and the account appears.
  EXPECT_TRUE(wallet->accountForEvent(*second, "jhv-2025", true));
}

TEST_F(HomeNewKeysTest, TheKeyCheckSaysTrueFalseOrFailedAndADroppedAnswerChangesNothing) {
  ASSERT_FALSE(registerOnSecondServer().empty());
  auto own = wallet->wallet;
  // Each case gives the server to check and the value pubKeysOnServerValid must hold afterwards; a
  // server with nothing listening also gives false.
  const struct {
    const char* name;
    std::function<std::shared_ptr<ApiServer>()> server;
    bool valid;
  } cases[] = {
      {"registered here", [&] { return second; }, true},
      {"not registered on the first server", [&] {
         auto first = std::make_shared<ApiServer>(sb->url());
         EXPECT_TRUE(runSync(first->requestServerDetails()).isOk());
         return first;
       }, false},
      {"nothing answers", [&] { return std::make_shared<ApiServer>("https://localhost:1"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset to empty before each check so that its outcome can be seen.
    own->pubKeysOnServerValid.reset();
    ic->setApiServer(c.server());
    runSync(ic->_checkUsersPubKeyOnServer());
    EXPECT_EQ(own->pubKeysOnServerValid, c.valid);
  }

  // Another server chosen while the check waits: its answer is dropped.
  own->pubKeysOnServerValid.reset();
  ic->setApiServer(second);
  bool done = false;
  spawn([](std::shared_ptr<IndexController> ic, bool* done) -> Task<void> {
    co_await ic->_checkUsersPubKeyOnServer();
    *done = true;
  }(ic, &done));
  // The server changes before the loop is pumped, so the answer for the second server arrives
  // after the switch and is dropped; the flag stays empty rather than true.
  ic->setApiServer(std::make_shared<ApiServer>(sb->url()));
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_FALSE(own->pubKeysOnServerValid);
}

}  // namespace
}  // namespace zelvor
