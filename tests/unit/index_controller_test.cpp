// SPDX-License-Identifier: GPL-3.0-or-later
// The home controller against fake platform services and a real data folder: start-up, the
// unlock path with its veil, locking, the delete dialog, the menu's rules, the states the home
// screen draws from, the fetch of the participant's events (real event-details requests to a
// scripted server) and the pages not built yet.
#include "ui/home/index_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "async/async.h"
#include "async/completer.h"
#include "controller/controller_registry.h"
#include "controller/error_message_snack_bar_controller.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "fake_voting_server.h"
#include "main_loop_pump.h"
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "objects/wallet.h"
#include "test_support.h"
#include "ui/home/shortcode_controller.h"
#include "ui/routes.h"
#include "wallet_test_util.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using HS = IndexController::HomeState;
using Item = IndexController::MenuItem;
using test::units;

using test::pumpUntil;

// Runs the main context without blocking for a fixed wall-clock time, so timers and spawned tasks
// get turns. Unlike `pumpUntil`, it never stops early.
void pumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) detail::iterateMainContext(false);
}

// A task started now whose end the test can see.
struct Running {
  // Shared with the spawned wrapper, so `finished()` stays readable after `start` has returned.
  std::shared_ptr<bool> done = std::make_shared<bool>(false);
  bool finished() const { return *done; }
};
// Wraps the task in a coroutine that sets the flag once the task has ended, then spawns it. The
// lambda captures nothing and takes the task and flag as parameters, so both live in the coroutine
// frame and not in a lambda object that goes away.
Running start(Task<void> task) {
  Running r;
  spawn([](Task<void> t, std::shared_ptr<bool> done) -> Task<void> {
    co_await std::move(t);
    *done = true;
  }(std::move(task), r.done));
  return r;
}

// Each test starts with an empty registry and a data folder inside a temp dir. A `MainController`
// is registered and initialised, and its wallets box must exist. The navigator is reset to the
// index route, where an `IndexController` is registered. The listener counts redraws and records,
// at each one, whether `serverResponse` was waiting.
class IndexControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ControllerRegistry::instance().clear();
    // Points the data folder at the temp dir before the main controller starts, so each test
    // begins with no stored profiles.
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    Platform::instance().window = window;
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    ASSERT_TRUE(mc->walletsBox);
    nav->replaceAll<IndexRoute>();
    // Registered under the home route's id, so releasing that route also releases the controller
    // (used at the redraw test).
    ic = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
    ic->homeRouteId = nav->currentRouteId();
    // Shortens the window-restore timer to 20 ms; TearDown's 30 ms pump lets it run out.
    ic->restoreWindowDelayMs = 20;
    ic->addListener([this] {
      ++updates;
      waitingSeen.push_back(ic->serverResponse.waiting);
    });
  }
  void TearDown() override {
    pumpFor(30);  // let the window timer of the start-up run out
    // `appBox` and `userBox` may not exist, in which case a null entry is skipped.
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
    ControllerRegistry::instance().clear();
    Platform::instance().window = nullptr;
    unsetenv("ZELVOR_DATA_DIR");
  }

  // A profile stored in the data folder, left locked (as after a restart).
  std::shared_ptr<Wallet> storeProfile(const std::string& name, const std::string& pwd, DateTime lastUse) {
    // The fixed clock makes `lastUse` the time stored with the profile. The profile is saved
    // through the unlock path and then locked, so it stays in the box but is not current.
    test::FixedClock clock(lastUse);
    auto w = test::newProfile(name, units(pwd));
    runSync(mc->onWalletDecrypted(w));
    runSync(mc->lockWallet());
    return w;
  }
  // A freshly made profile, unlocked and current.
  std::shared_ptr<Wallet> unlockedProfile(const std::string& name) {
    auto w = test::newProfile(name, units("pw-" + name));
    runSync(mc->onWalletDecrypted(w));
    return w;
  }
  // Runs the start-up and resets the counters, so a test sees only the redraws that follow.
  void ready() {
    runSync(ic->initController());
    updates = 0;
    waitingSeen.clear();
  }

  test::TempDir tmp;
  fs::path dataDir = tmp.path() / "data";
  std::shared_ptr<fakes::FakeWindowService> window = std::make_shared<fakes::FakeWindowService>();
  fakes::FakePlatform platform;
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<IndexController> ic;
  int updates = 0;
  std::vector<bool> waitingSeen;
  // The veil's states in the order seen, each run of redraws in one state counted once (the
  // home also redraws when the application controller reports the profile change).
  std::vector<bool> veilChanges() const {
    std::vector<bool> out;
    for (bool w : waitingSeen)
      if (out.empty() || out.back() != w) out.push_back(w);
    return out;
  }
};

// The start-up redraws once and reuses a short-code controller that was registered earlier. Later
// calls to `initController` do nothing and add no redraw.
TEST_F(IndexControllerTest, StartsNotReadyAndTheStartUpRunsOnce) {
  EXPECT_EQ(IndexController::to(), ic);
  EXPECT_EQ(ic->tag, "IndexController");
  EXPECT_EQ(ic->mainController, mc);
  EXPECT_FALSE(ic->isReady);
  EXPECT_FALSE(ic->isInitialized);
  EXPECT_EQ(ic->homeState(), HS::notReady);
  // A short-code controller registered before is the one the home screen uses.
  auto earlier = ControllerRegistry::instance().put(std::make_shared<ShortCodeController>());
  earlier->shortCodeTextController->setText("kept");

  test::LogCapture log;
  runSync(ic->initController());
  EXPECT_TRUE(ic->isReady);
  EXPECT_TRUE(ic->isInitialized);
  EXPECT_EQ(ic->shortCodeController, earlier);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(log.contains("IndexController:  updateMe(); apiServer: null"));

  runSync(ic->initController());
  runSync(ic->initController());
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(ic->newVersionAvailable);
}

// The controller's own short-code controller is registered only during start-up. Submitting is
// allowed only once its text is non-empty.
TEST_F(IndexControllerTest, RegistersItsOwnShortCodeControllerWhenNoneIsThere) {
  auto own = ic->shortCodeController;
  ASSERT_TRUE(own);
  EXPECT_EQ(ShortCodeController::to(), nullptr);
  runSync(ic->initController());
  EXPECT_EQ(ShortCodeController::to(), own);
  EXPECT_FALSE(own->urlCodeSubmitAllowed());
  own->shortCodeTextController->setText("a");
  EXPECT_TRUE(own->urlCodeSubmitAllowed());
}

// The window is restored, shown and focused once after the delay. A second start-up does not
// schedule another restore.
TEST_F(IndexControllerTest, RestoresTheWindowOnceAfterTheDelay) {
  runSync(ic->initController());
  EXPECT_EQ(window->restores, 0);
  ASSERT_TRUE(pumpUntil([&] { return window->focuses == 1; }));
  EXPECT_EQ(window->restores, 1);
  EXPECT_EQ(window->shows, 1);
  runSync(ic->initController());
  pumpFor(60);
  EXPECT_EQ(window->restores, 1);
}

// Once the route's controller is released, the pending restore timer finds nothing and leaves the
// window untouched.
TEST_F(IndexControllerTest, ARestoreAfterTheControllerIsGoneDoesNothing) {
  runSync(ic->initController());
  nav->replaceAll<AboutRoute>();  // releases the home route's controller
  ic.reset();
  pumpFor(80);
  EXPECT_EQ(window->restores, 0);
}

// Choosing a locked profile pushes the unlock page with that wallet and waits for it. After the
// page returns `true`, the profile becomes current under the veil, which turns on and then off.
TEST_F(IndexControllerTest, ChoosingAProfileUnlocksItUnderTheVeil) {
  auto stored = storeProfile("Anna", "pw-anna", test::at(2024, 3, 5, 14, 7, 0, 0));
  ready();
  EXPECT_EQ(ic->homeState(), HS::lockedSimple);
  auto locked = mc->walletsInBox().front();

  test::LogCapture log;
  auto run = start(ic->onWalletChoose(locked));
  ASSERT_EQ(nav->top(), "DecryptWalletPage");
  const auto* arg = nav->topArg<DecryptWalletRoute>();
  ASSERT_TRUE(arg);
  EXPECT_EQ(*arg, locked);
  EXPECT_FALSE(run.finished());

  // The test plays the unlock page: it decrypts with the right password, then pops with `true`.
  ASSERT_TRUE(locked->decryptAccounts(units("pw-anna")));
  nav->pop<DecryptWalletRoute>(true);
  ASSERT_TRUE(pumpUntil([&] { return run.finished(); }));
  EXPECT_EQ(mc->wallet, locked);
  EXPECT_TRUE(ic->walletUnlocked());
  EXPECT_EQ(ic->homeState(), HS::unlockedSimple);
  EXPECT_EQ(veilChanges(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(ic->serverResponse.waiting);
  EXPECT_TRUE(log.contains("IndexController:  onWalletChoose()"));
  EXPECT_TRUE(log.contains("IndexController:  _onWalletDecrypted -> wallet != null -> OK"));
  EXPECT_EQ(stored->wallet->name, mc->wallet->wallet->name);
}

// Popping with no result leaves the profile locked and causes no redraw.
TEST_F(IndexControllerTest, LeavingTheUnlockPageWithoutAProfileChangesNothing) {
  storeProfile("Anna", "pw-anna", test::at(2024, 3, 5, 14, 7, 0, 0));
  ready();
  auto run = start(ic->onWalletChoose(mc->walletsInBox().front()));
  nav->pop();
  ASSERT_TRUE(pumpUntil([&] { return run.finished(); }));
  EXPECT_FALSE(mc->wallet);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(ic->homeState(), HS::lockedSimple);
}

// An imported wallet returned by its page becomes current under the veil. Returning from the
// create page redraws only when the page popped with `true`.
TEST_F(IndexControllerTest, ImportMakesTheReturnedProfileCurrentAndCreationRebuildsOnlyWithAResult) {
  ready();
  auto imported = test::newProfile("Bert", units("pw-bert"));
  auto run = start(ic->goToImportWallet());
  ASSERT_EQ(nav->top(), "ImportWalletPage");
  nav->pop<ImportWalletRoute>(imported);
  ASSERT_TRUE(pumpUntil([&] { return run.finished(); }));
  EXPECT_EQ(mc->wallet, imported);
  EXPECT_EQ(veilChanges(), (std::vector<bool>{true, false}));

  updates = 0;
  auto create = start(ic->goToCreateWallet());
  ASSERT_EQ(nav->top(), "CreateWalletPage");
  nav->pop();
  ASSERT_TRUE(pumpUntil([&] { return create.finished(); }));
  EXPECT_EQ(updates, 0);
  auto again = start(ic->goToCreateWallet());
  nav->pop<CreateWalletRoute>(true);
  ASSERT_TRUE(pumpUntil([&] { return again.finished(); }));
  EXPECT_EQ(updates, 1);
}

// Locking clears the events, the server and the current profile, and logs the server setter with
// null.
TEST_F(IndexControllerTest, LockingForgetsEventsServerAndProfile) {
  unlockedProfile("Anna");
  ready();
  ic->setApiServer(std::make_shared<ApiServer>("https://vote.example.org"));
  ic->myEvents.emplace();
  test::LogCapture log;
  runSync(ic->lockWallet());
  EXPECT_FALSE(ic->myEvents);
  EXPECT_FALSE(ic->apiServer());
  EXPECT_FALSE(mc->wallet);
  EXPECT_GE(updates, 1);
  EXPECT_TRUE(log.contains("IndexController:  event apiServer setter: null"));
  EXPECT_EQ(ic->homeState(), HS::lockedSimple);
}

// The first dialog is answered with cancel, so nothing changes and nothing is redrawn. The
// dialog's title, message and button texts are compared verbatim. On OK, only the current profile
// is deleted, and the home is the only page left.
TEST_F(IndexControllerTest, DeleteAsksWithTheDestructiveDialogAndRemovesTheProfileOnlyOnOk) {
  storeProfile("Bert", "pw-bert", test::at(2024, 3, 1, 10, 0, 0, 0));
  auto anna = unlockedProfile("Anna");
  ready();
  platform.dialogs->answers = {false};
  runSync(ic->deleteWalletDialog());
  ASSERT_EQ(platform.dialogs->calls.size(), 1u);
  const auto& call = platform.dialogs->calls[0];
  EXPECT_EQ(call.kind, "confirm");
  EXPECT_EQ(call.title, "Schlüsselbund 'Anna' löschen?");
  EXPECT_EQ(
      call.message,
      "Bist Du sicher, dass Du den Schlüsselbung 'Anna' und alle dazugegörigen Daten löschen möchtest?\n"
      "Falls Du keine Sichernungkopie von dem Schlüsselbund exportiert hast, kannst Du diesen nie wieder "
      "verwenden.");
  EXPECT_EQ(call.okText, "Löschen");
  EXPECT_EQ(call.cancelText, "Abbrechen");
  EXPECT_TRUE(call.destructive);
  EXPECT_EQ(mc->wallet, anna);
  EXPECT_EQ(mc->walletsInBox().size(), 2u);
  EXPECT_EQ(updates, 0);

  runSync(ic->deleteWalletDialog());  // the queue is empty: OK
  EXPECT_FALSE(mc->wallet);
  ASSERT_EQ(mc->walletsInBox().size(), 1u);
  EXPECT_EQ(mc->walletsInBox()[0]->wallet->name, "Bert");
  EXPECT_EQ(ic->homeState(), HS::lockedSimple);
  EXPECT_GE(updates, 1);
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->top(), "IndexPage");
}

// Deleting the only profile leads to the no-profile state and empties the box's keys. A page
// pushed above the home is closed, so its push ends, while the home route stays.
TEST_F(IndexControllerTest, DeletingTheOnlyProfileGoesBackToTheWelcomeAndClosesAPageAboveButNotTheHome) {
  unlockedProfile("Anna");
  ready();
  auto above = start(
      [](std::shared_ptr<fakes::FakeNavigator> n) -> Task<void> { co_await n->push<AboutRoute>(); }(nav));
  ASSERT_EQ(nav->depth(), 2);
  runSync(ic->deleteWalletDialog());
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->top(), "IndexPage");
  ASSERT_TRUE(pumpUntil([&] { return above.finished(); }));
  EXPECT_TRUE(mc->walletsInBox().empty());
  EXPECT_EQ(ic->homeState(), HS::noProfile);
  EXPECT_TRUE(mc->walletsBox->keys().empty());
}

// Without an unlocked profile there is nothing to delete, so no dialog is opened.
TEST_F(IndexControllerTest, DeleteWithoutAnUnlockedProfileAsksNothing) {
  ready();
  runSync(ic->deleteWalletDialog());
  EXPECT_TRUE(platform.dialogs->calls.empty());
}

// The label is the name if one is set, else the user id, else the empty string.
TEST_F(IndexControllerTest, WalletLabelIsNameElseUserIdElseEmpty) {
  Wallet w;
  w.wallet = std::make_shared<Account>(Mode::wallet);
  EXPECT_EQ(IndexController::walletLabel(w), "");
  w.wallet->userId = "u-17";
  EXPECT_EQ(IndexController::walletLabel(w), "u-17");
  w.wallet->name = "Anna";
  EXPECT_EQ(IndexController::walletLabel(w), "Anna");
}

// Seven entries always come in this fixed order. Export, delete and lock are enabled only with an
// unlocked profile. The update entry is always enabled and has a red dot only when a new version
// is known. The two check boxes mirror their settings.
TEST_F(IndexControllerTest, MenuEntriesFollowTheProfileAndTheSettings) {
  struct Case {
    bool unlocked, extended, slow, newVersion;
  };
  const std::vector<std::string> labels = {"Benutzerprofil exportieren",
                                           "Benutzerprofil löschen",
                                           "Versionsinformationen & Updates",
                                           "Erweiterter Modus",
                                           "Vereinfachte Darstellung (schneller)",
                                           "About",
                                           "Anwendung sperren"};
  ready();
  for (const Case c : {Case{false, false, false, false}, Case{true, false, false, false},
                       Case{true, true, true, true}, Case{false, true, false, true}}) {
    SCOPED_TRACE(testing::Message() << "unlocked=" << c.unlocked << " extended=" << c.extended
                                    << " slow=" << c.slow << " newVersion=" << c.newVersion);
    // Cases move between unlocked and locked only when needed. Going from the second case to the
    // third keeps the same unlocked profile.
    if (c.unlocked && !mc->wallet) unlockedProfile("Anna");
    if (!c.unlocked && mc->wallet) runSync(mc->lockWallet());
    mc->extendedAppMode = c.extended;
    mc->slowMachine = c.slow;
    ic->newVersionAvailable = c.newVersion;
    const auto entries = ic->menuEntries();
    ASSERT_EQ(entries.size(), 7u);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].label, labels[i]);
    const std::vector<Item> order = {Item::exportWallet, Item::deleteWallet, Item::appUpdate,
                                     Item::multiClient,  Item::slowMachine,  Item::about,
                                     Item::lockWallet};
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].value, order[i]);
    EXPECT_EQ(entries[0].enabled, c.unlocked);
    EXPECT_EQ(entries[1].enabled, c.unlocked);
    EXPECT_TRUE(entries[2].enabled);
    EXPECT_EQ(entries[2].redDot, c.newVersion);
    EXPECT_TRUE(entries[3].enabled && entries[3].isCheckBox);
    EXPECT_EQ(entries[3].checked, c.extended);
    EXPECT_TRUE(entries[4].enabled && entries[4].isCheckBox);
    EXPECT_EQ(entries[4].checked, c.slow);
    EXPECT_TRUE(entries[5].enabled);
    EXPECT_EQ(entries[6].enabled, c.unlocked);
  }
}

// A check-box item stores its setting and redraws; `std::nullopt` is stored as false. An item that
// is not a check box changes nothing and causes no redraw.
TEST_F(IndexControllerTest, MenuCheckBoxesStoreTheirSettingAndRedraw) {
  ready();
  test::LogCapture log;
  runSync(ic->onMenuCheck(Item::multiClient, true));
  EXPECT_TRUE(mc->extendedAppMode);
  EXPECT_TRUE(mc->getExtendedAppMode());
  EXPECT_TRUE(log.contains("IndexController:  IndexMenu onClick extendedAppMode => new Val: true"));
  runSync(ic->onMenuCheck(Item::slowMachine, true));
  EXPECT_EQ(mc->getSlowMachine(), true);
  runSync(ic->onMenuCheck(Item::slowMachine, std::nullopt));  // absent counts as false
  EXPECT_EQ(mc->getSlowMachine(), false);
  EXPECT_TRUE(log.contains("IndexController:  IndexMenu onClick slowMachine => new Val: false"));
  EXPECT_GE(updates, 3);  // a redraw for each setting
  const int before = updates;
  runSync(ic->onMenuCheck(Item::about, true));  // not a check box: nothing
  EXPECT_EQ(updates, before);
}

// The title shows the profile's name only in extended mode with an unlocked profile. A current
// profile missing its `keyPairX` counts as locked. Setting a server moves the state to connected,
// and forgetting it moves it back.
TEST_F(IndexControllerTest, HomeStatesRegistrationCardsAndTitle) {
  EXPECT_EQ(ic->homeState(), HS::notReady);
  ready();
  EXPECT_EQ(ic->homeState(), HS::noProfile);
  EXPECT_EQ(ic->appBarTitle(), "Zelvor Vote ");
  storeProfile("Bert", "pw-bert", test::at(2024, 3, 1, 10, 0, 0, 0));
  EXPECT_EQ(ic->homeState(), HS::lockedSimple);
  mc->extendedAppMode = true;
  EXPECT_EQ(ic->homeState(), HS::lockedExtended);
  EXPECT_EQ(ic->appBarTitle(), "Zelvor Vote ");

  auto anna = unlockedProfile("Anna Maier");
  EXPECT_EQ(ic->homeState(), HS::unlockedExtendedNoServer);
  EXPECT_EQ(ic->appBarTitle(), "Zelvor Vote (Anna Maier)");
  mc->extendedAppMode = false;
  EXPECT_EQ(ic->homeState(), HS::unlockedSimple);
  EXPECT_EQ(ic->appBarTitle(), "Zelvor Vote ");
  mc->extendedAppMode = true;

  // A current profile whose own account lacks a key pair counts as not unlocked.
  auto keyX = anna->wallet->keyPairX;
  anna->wallet->keyPairX.reset();
  EXPECT_EQ(ic->homeState(), HS::lockedExtended);
  anna->wallet->keyPairX = keyX;

  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  ic->setApiServer(server);
  EXPECT_EQ(ic->homeState(), HS::unlockedExtendedConnected);

  using RC = IndexController::RegistrationCard;
  struct Case {
    bool required;
    std::optional<std::string> userId;
    std::optional<bool> valid;
    RC card;
    bool newKeys;
  };
  // An empty key-manager URL means registration is not required, so no card is shown. Otherwise,
  // no user id gives "required", and a user id without confirmed valid keys gives "repeat". The
  // new-keys card is shown exactly when registration is required and `pubKeysOnServerValid` is
  // true, whatever the user id.
  for (const auto& c : std::vector<Case>{
           {false, std::nullopt, std::nullopt, RC::none, false},
           {false, "u1", true, RC::none, false},
           {true, std::nullopt, std::nullopt, RC::registrationRequired, false},
           {true, std::nullopt, true, RC::registrationRequired, true},
           {true, "u1", std::nullopt, RC::registrationRepeat, false},
           {true, "u1", false, RC::registrationRepeat, false},
           {true, "u1", true, RC::none, true},
       }) {
    SCOPED_TRACE(testing::Message() << "required=" << c.required << " userId=" << c.userId.value_or("-"));
    server->keyManagerUrl = c.required ? "https://keys.example.org" : "";
    anna->wallet->userId = c.userId;
    anna->wallet->pubKeysOnServerValid = c.valid;
    EXPECT_EQ(ic->registrationCard(), c.card);
    EXPECT_EQ(ic->showNewKeysCard(), c.newKeys);
  }

  ic->forgetServer();
  EXPECT_EQ(ic->homeState(), HS::unlockedExtendedNoServer);
}

// The home redraws on every change of MainController (a profile made or switched elsewhere),
// and stops listening when it goes.
TEST_F(IndexControllerTest, RedrawsOnEveryChangeOfTheMainController) {
  // Once the route is released and the test's pointer is reset, the weak pointer expires, which
  // shows the registry held no other strong reference. A later change of the main controller no
  // longer redraws.
  mc->updateMe();
  EXPECT_EQ(updates, 1);
  ControllerRegistry::instance().releaseRoute(ic->homeRouteId);
  std::weak_ptr<IndexController> gone = ic;
  ic.reset();
  EXPECT_TRUE(gone.expired());
  mc->updateMe();  // the controller is gone: nothing happens
  EXPECT_EQ(updates, 1);
}

// What happens when the home appears: the start-up once, the first fetch of the events once a
// profile is unlocked, the new-keys check of a connected server not checked yet.
TEST_F(IndexControllerTest, OnShownStartsTheStartUpThenTheEventsAndTheKeyCheck) {
  // The first call starts the start-up and marks the controller initialised at once; being ready
  // comes later. With no unlocked profile, no events are fetched.
  ic->onShown();
  EXPECT_TRUE(ic->isInitialized);
  ASSERT_TRUE(pumpUntil([&] { return ic->isReady; }));
  ic->onShown();  // the start-up runs once; nothing is unlocked: no fetch
  EXPECT_FALSE(ic->myEvents);
  EXPECT_FALSE(ic->eventsLoading);

  unlockedProfile("Anna");
  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  {
    test::LogCapture log;
    ic->onShown();
    ASSERT_TRUE(pumpUntil([&] { return ic->myEvents && !ic->eventsLoading; }));
    // In simple mode no connected-server card exists, so no key check is started.
    EXPECT_FALSE(log.contains("triggerCheckForNewKeys"));  // simple mode: no connected card

    runSync(mc->setExtendedAppMode(true));
    ic->setApiServer(server);
    ASSERT_EQ(ic->homeState(), HS::unlockedExtendedConnected);
    const int before = updates;
    ic->onShown();
    EXPECT_TRUE(log.contains("IndexController:  triggerCheckForNewKeys"));
    EXPECT_EQ(updates, before);  // fetched already: no second fetch
  }

  test::LogCapture again;
  // A server already checked for new keys is not checked again.
  server->keysChecked = true;
  ic->onShown();
  EXPECT_FALSE(again.contains("triggerCheckForNewKeys"));
}

TEST_F(IndexControllerTest, VisibleCardsFollowTheHomeState) {
  // Before the start-up has finished, no cards are shown.
  EXPECT_TRUE(ic->visibleCards().empty());  // not ready: "loading..."
  ready();
  using Cards = std::vector<std::string>;
  EXPECT_EQ(ic->visibleCards(), (Cards{"welcome", "create", "import"}));
  storeProfile("Bert", "pw-bert", test::at(2024, 3, 1, 10, 0, 0, 0));
  // A stored but locked profile in simple mode shows only the welcome block; extended mode lists
  // the profiles instead.
  EXPECT_EQ(ic->visibleCards(), (Cards{"welcomeBlock"}));
  mc->extendedAppMode = true;
  EXPECT_EQ(ic->visibleCards(), (Cards{"walletList", "create", "import"}));
  auto anna = unlockedProfile("Anna");
  EXPECT_EQ(ic->visibleCards(), (Cards{"shortCode", "events", "connect"}));
  mc->extendedAppMode = false;
  EXPECT_EQ(ic->visibleCards(), (Cards{"shortCode", "events"}));
  mc->extendedAppMode = true;
  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  server->keyManagerUrl = "https://keys.example.org";
  ic->setApiServer(server);
  // Setting a key-manager URL adds the register card, which becomes re-register once a user id
  // exists. Valid keys replace it with the new-keys card, and a known new version adds the update
  // card last.
  EXPECT_EQ(ic->visibleCards(), (Cards{"shortCode", "events", "register", "browse", "connected"}));
  anna->wallet->userId = "u-1";
  EXPECT_EQ(ic->visibleCards(), (Cards{"shortCode", "events", "reRegister", "browse", "connected"}));
  anna->wallet->pubKeysOnServerValid = true;
  ic->newVersionAvailable = true;
  EXPECT_EQ(ic->visibleCards(), (Cards{"shortCode", "events", "browse", "newKeys", "connected", "update"}));
}

// Going home pops every page above the home route: the home keeps its controller and state.
TEST_F(IndexControllerTest, GoingHomeKeepsTheSameControllerAndItsServer) {
  unlockedProfile("Anna");
  ready();
  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  ic->setApiServer(server);
  auto first = nav->push<EventListRoute>(server);
  auto second = nav->push<AboutRoute>();
  ASSERT_EQ(nav->depth(), 3);
  ic->goHome();
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->currentRouteId(), ic->homeRouteId);
  EXPECT_EQ(IndexController::to(), ic);
  EXPECT_EQ(ic->apiServer(), server);
  EXPECT_TRUE(ic->isReady);
  // Each push ends with `false`, because `goHome` popped the page without a result.
  EXPECT_FALSE(runSync(std::move(first)));
  EXPECT_FALSE(runSync(std::move(second)));
}

TEST_F(IndexControllerTest, StartsWithAResponseThatIsNotWaitingAndNoError) {
  EXPECT_FALSE(ic->serverResponse.waiting);
  EXPECT_FALSE(ic->serverResponse.errorMessage());
  // Even before the start-up, the response has an id of 36 characters.
  EXPECT_EQ(ic->serverResponse.responseId.size(), 36u);
  EXPECT_FALSE(ic->errorMessage);
}

// Unlocking replaces `serverResponse` with a fresh one: a new id, no error, and the veil turning
// on and then off.
TEST_F(IndexControllerTest, UnlockingStartsAFreshResponse) {
  ready();
  ic->serverResponse.setErrorMessage("old failure");
  const std::string oldId = ic->serverResponse.responseId;
  runSync(ic->_onWalletDecrypted(test::newProfile("Anna", units("pw-anna"))));
  EXPECT_EQ(veilChanges(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(ic->serverResponse.errorMessage());
  EXPECT_NE(ic->serverResponse.responseId, oldId);
}

TEST_F(IndexControllerTest, ErrorMessageDismissClearsIt) {
  ready();
  ServerResponse failed;
  failed.setErrorMessage("kaputt");
  ic->errorMessage.emplace(failed);
  test::LogCapture log;
  ic->onErrorMessageDismiss();
  EXPECT_FALSE(ic->errorMessage);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(log.contains("IndexController:  onErrorMessageDismiss"));
}

// The event-details reply of a server for an event id: a name, one finished voting counted in
// voting_count and two open votings listed (the listed ones are counted on top).
Value::Map eventDetailsReply(const std::string& id) {
  Value::Map data{{"id", Value(id)},
                  {"name", Value("Event " + id)},
                  {"voting_count", Value(Value::Map{{"finished", Value(1)}})}};
  Value::List votings;
  votings.emplace_back(Value::Map{{"id", Value("v1")}, {"status", Value("open")}});
  votings.emplace_back(Value::Map{{"id", Value("v2")}, {"status", Value("open")}});
  return Value::Map{
      {"Message-Type", Value("event-details")}, {"Event-Data", Value(data)}, {"Votings", Value(votings)}};
}

// Returns "" when the key is missing or its value is not text, so the gate's record line always
// has three parts.
std::string textOf(const Value::Map& map, const char* key) {
  const Value* v = map.find(key);
  return v && v->isText() ? v->asText() : "";
}

// The participant's events: real event-details requests to a scripted server, one after the
// other, in the profile's order, skipping accounts without event or keys; requestEvents starts
// only the first fetch. Every request waits at a gate until the test lets it go on.
class IndexEventsTest : public IndexControllerTest {
 protected:
  // The profile holds five event accounts. Only e1 (u1) and e2 (u4) on s1 and e3 (u5) on s2 are
  // fetched: one account has no event id, and another has neither key pair nor encrypted key.
  // Accounts on the same URL share one server entry, which gives two.
  void SetUp() override {
    IndexControllerTest::SetUp();
    wallet = unlockedProfile("Anna");
    s1 = std::make_shared<ApiServer>("https://one.example.org");
    s1->serverPublicKeys = test::kServerKeys;
    s2 = std::make_shared<ApiServer>("https://two.example.org");
    s2->serverPublicKeys =
        "QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl9gYWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXp7fH1+fw==";
    a1 = test::addEventAccount(*wallet, s1, "e1", "u1");
    auto noEvent = test::addEventAccount(*wallet, s1, "", "u2");
    auto locked = test::addEventAccount(*wallet, s1, "e-locked", "u3");
    locked->keyPairX.reset();
    locked->privateKeyXEnc.reset();
    a2 = test::addEventAccount(*wallet, s1, "e2", "u4");
    a3 = test::addEventAccount(*wallet, s2, "e3", "u5");
    ASSERT_EQ(wallet->servers.size(), 2u);
    // Each request records "url event-id from", checks that loading is on, and then waits at its
    // own gate until `release` lets it go on.
    fake.setGate([this](const test::FakeVotingServer::Request& request) -> Task<void> {
      asked.push_back(request.url + " " + textOf(request.map, "Event-Id") + " " +
                      textOf(request.map, "From"));
      EXPECT_TRUE(ic->eventsLoading);
      Completer<bool> gate;
      gates.push_back(gate);
      co_await gate.wait();
    });
    fake.setHandler([this](const test::FakeVotingServer::Request& request) -> test::FakeVotingServer::Reply {
      EXPECT_EQ(test::messageType(request), "event-details-request");
      return fake.reply(eventDetailsReply(textOf(request.map, "Event-Id")), false);
    });
    ready();
  }
  // Lets the fetch that waits in its n-th request go on.
  void release(size_t n) {
    // Completes the n-th gate, then pumps 5 ms so the fetch can reach its next request or finish.
    ASSERT_LT(n, gates.size());
    gates[n].complete(true);
    pumpFor(5);
  }

  test::FakeVotingServer fake;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> s1, s2;
  std::shared_ptr<Account> a1, a2, a3;
  std::vector<std::string> asked;
  std::vector<Completer<bool>> gates;
};

TEST_F(IndexEventsTest, FetchesOneAfterTheOtherInProfileOrder) {
  EXPECT_FALSE(ic->myEvents);
  // The events list is set to empty at once, and the first request is sent before `requestEvents`
  // returns.
  ic->requestEvents();
  EXPECT_TRUE(ic->eventsLoading);
  ASSERT_TRUE(ic->myEvents);
  EXPECT_TRUE(ic->myEvents->empty());
  EXPECT_EQ(asked, std::vector<std::string>{"https://one.example.org e1 u1@one.example.org"});
  ic->requestEvents();  // a fetch runs: nothing new
  EXPECT_EQ(asked.size(), 1u);
  release(0);
  EXPECT_EQ(asked.size(), 2u);
  release(1);
  release(2);
  ASSERT_TRUE(pumpUntil([&] { return !ic->eventsLoading; }));
  EXPECT_EQ(asked, (std::vector<std::string>{"https://one.example.org e1 u1@one.example.org",
                                             "https://one.example.org e2 u4@one.example.org",
                                             "https://two.example.org e3 u5@two.example.org"}));
  ASSERT_EQ(ic->myEvents->size(), 3u);
  EXPECT_EQ((*ic->myEvents)[0].account, a1);
  EXPECT_EQ((*ic->myEvents)[0].server, wallet->servers[0]);
  // The event as the server described it, with the numbers of its tile.
  const auto& first = *(*ic->myEvents)[0].event;
  EXPECT_EQ(first.id, "e1");
  EXPECT_EQ(first.name, "Event e1");
  EXPECT_EQ(first.votingCount.open, 2);
  EXPECT_EQ(first.votingCount.finished, 1);
  ASSERT_EQ(first.votings.size(), 2u);
  // `newOpen` counts open votings the account has not voted in: two are open and v2 has been voted
  // in, which gives 1.
  a1->votings = {"v2"};
  ASSERT_TRUE((*ic->myEvents)[0].counts());
  EXPECT_EQ((*ic->myEvents)[0].counts()->newOpen, 1);
  EXPECT_EQ((*ic->myEvents)[1].account, a2);
  EXPECT_EQ((*ic->myEvents)[2].account, a3);
  EXPECT_EQ((*ic->myEvents)[2].server, wallet->servers[1]);
  // The veil is used as the loading state: one redraw turns it on and one turns it off.
  EXPECT_EQ(waitingSeen.size(), 2u);  // loading on, loading off

  ic->requestEvents();  // fetched already: nothing
  EXPECT_EQ(asked.size(), 3u);
}

// Gates 0 and 1 belong to the old fetch, and gates 2 to 4 to the new one. When the old fetch's e2
// request ends, it sees that it has been replaced, stops, and adds nothing. The new fetch asks for
// e1, e2 and e3 again, so five requests are made in all.
TEST_F(IndexEventsTest, ReRequestStartsANewFetchThatReplacesARunningOne) {
  ic->requestEvents();
  release(0);  // the first fetch now waits for e2
  ic->reRequestEvents();
  EXPECT_TRUE(ic->eventsLoading);
  EXPECT_EQ(asked.back(), "https://one.example.org e1 u1@one.example.org");
  EXPECT_EQ(asked.size(), 3u);
  release(1);  // the old fetch's e2 ends: it stops, adding nothing
  EXPECT_TRUE(ic->eventsLoading);
  EXPECT_TRUE(ic->myEvents->empty());
  release(2);
  release(3);
  release(4);
  ASSERT_TRUE(pumpUntil([&] { return !ic->eventsLoading; }));
  ASSERT_EQ(ic->myEvents->size(), 3u);
  EXPECT_EQ(asked.size(), 5u);
}

TEST_F(IndexEventsTest, LockingWhileFetchingDropsTheLockedProfilesEvents) {
  ic->requestEvents();
  // Locking turns loading off at once. When the request still waiting is released, its answer is
  // dropped and no further request is made.
  runSync(ic->lockWallet());
  EXPECT_FALSE(ic->eventsLoading);
  release(0);
  pumpFor(20);
  EXPECT_FALSE(ic->myEvents);
  EXPECT_EQ(asked.size(), 1u);
}

// Failed requests are not examined: each event is still listed, holding only its id.
TEST_F(IndexEventsTest, FailedRequestsStillListTheEvents) {
  fake.setGate(nullptr);
  // e1 gets a 500, e2 a rejection notice, and e3 a reply without `Event-Data`. Each event is still
  // listed with its id alone, and no error reaches the message bar.
  fake.setHandler([this](const test::FakeVotingServer::Request& request) -> test::FakeVotingServer::Reply {
    const std::string id = textOf(request.map, "Event-Id");
    if (id == "e1") {
      HttpResult r;
      r.statusCode = 500;
      r.statusText = "Internal Server Error";
      r.body = "kaputt";
      return r;
    }
    if (id == "e2")
      return fake.reply(Value::Map{{"Message-Type", Value("rejection-notice")},
                                   {"Rejection-Code", Value(4)},
                                   {"Rejection-Reason", Value("Unbekannte Veranstaltung")}},
                        false);
    return fake.reply(Value::Map{{"Message-Type", Value("event-details")}}, false);  // no Event-Data
  });
  ic->reRequestEvents();
  ASSERT_TRUE(pumpUntil([&] { return !ic->eventsLoading; }));
  EXPECT_EQ(fake.requests().size(), 3u);
  ASSERT_EQ(ic->myEvents->size(), 3u);
  const std::vector<std::string> ids = {"e1", "e2", "e3"};
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ((*ic->myEvents)[i].event->id, ids[i]);
    EXPECT_EQ((*ic->myEvents)[i].event->name, "");
    EXPECT_TRUE((*ic->myEvents)[i].event->votings.empty());
  }
  EXPECT_FALSE(ic->errorMessage);  // nothing reaches the message bar
}

// `open` and `finished` come from `votingCount`. `newOpen` is 3 minus the open votings voted in:
// v2 counts, while the closed v9 does not, which gives 2. An `EventObj` with no event has no
// counts.
TEST(EventObjCounts, NewIsOpenMinusVotedOpen) {
  auto account = std::make_shared<Account>(Mode::event);
  auto event = std::make_shared<VotingEvent>("e1");
  event->votingCount.open = 3;
  event->votingCount.finished = 4;
  for (const char* id : {"v1", "v2", "v3"}) {
    auto v = std::make_shared<Voting>();
    v->id = id;
    v->status = "open";
    event->votings.push_back(v);
  }
  auto closed = std::make_shared<Voting>();
  closed->id = "v9";
  closed->status = "closed";
  event->votings.push_back(closed);
  account->votings = {"v2", "v9"};
  EventObj obj(std::make_shared<ApiServer>("https://s"), account, event);
  auto c = obj.counts();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->open, 3);
  EXPECT_EQ(c->newOpen, 2);
  EXPECT_EQ(c->finished, 4);
  account->votings = {"v1", "v2", "v3"};
  EXPECT_EQ(obj.counts()->newOpen, 0);
  EXPECT_FALSE(EventObj(nullptr, account, nullptr).counts());
}

// Pages of later steps are not registered: their controls do nothing at all.
// The update check runs beside the start-up: the home is ready before the feed answers, and the
// answer sets the card and the menu's red dot; an answer after the home is gone changes nothing.
TEST_F(IndexControllerTest, TheUpdateCheckSetsTheRedDotWhenItAnswers) {
  struct Restore {
    // Resets the platform's update check when the test ends, so later tests never call a lambda
    // that captured this test's locals.
    ~Restore() { Platform::instance().updateCheck = nullptr; }
  } restore;
  for (const bool newer : {true, false}) {
    SCOPED_TRACE(newer ? "newer" : "not newer");
    Completer<bool> answer;
    int asked = 0;
    Platform::instance().updateCheck = [&] {
      ++asked;
      return answer.wait();
    };
    // Clearing `isInitialized` lets the start-up run again, and with it the check.
    ic->isInitialized = false;
    ic->updateCheckDelayMs = 0;
    ic->newVersionAvailable = !newer;  // the answer must set it either way
    runSync(ic->initController());
    // The home is ready and the check has been asked before the answer arrives; the flag changes
    // only once the answer is in.
    EXPECT_TRUE(ic->isReady);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ic->newVersionAvailable, !newer);
    answer.complete(newer);
    ASSERT_TRUE(pumpUntil([&] { return ic->newVersionAvailable == newer; }));
    unlockedProfile("Anna");
    bool dot = false;
    for (const auto& entry : ic->menuEntries())
      if (entry.value == Item::appUpdate) dot = entry.redDot;
    EXPECT_EQ(dot, newer);
    const auto cards = ic->visibleCards();
    EXPECT_EQ(std::find(cards.begin(), cards.end(), "update") != cards.end(), newer);
  }

  // The home goes before the feed answers.
  Completer<bool> late;
  Platform::instance().updateCheck = [&] { return late.wait(); };
  // A controller not registered with any route; once the test resets its only pointer, it is gone
  // before the answer comes. The late answer then finds nothing and changes nothing.
  auto other = std::make_shared<IndexController>();
  other->mainController = mc;
  other->updateCheckDelayMs = 0;
  runSync(other->initController());
  std::weak_ptr<IndexController> gone = other;
  other.reset();
  late.complete(true);
  pumpFor(20);
  EXPECT_TRUE(gone.expired());
}

// By default the check waits a moment after the start (the home is drawn first); a home that
// goes before then never asks.
TEST_F(IndexControllerTest, TheUpdateCheckWaitsItsDelayAndNotForAHomeThatWent) {
  struct Restore {
    ~Restore() { Platform::instance().updateCheck = nullptr; }
  } restore;
  int asked = 0;
  Platform::instance().updateCheck = [&]() -> Task<bool> {
    ++asked;
    co_return true;
  };
  // The default delay is above zero. With 40 ms, start-up ends before the check is asked, and
  // pumping later lets it ask once.
  EXPECT_GT(IndexController().updateCheckDelayMs, 0u);
  ic->updateCheckDelayMs = 40;
  runSync(ic->initController());
  EXPECT_TRUE(ic->isReady);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(ic->newVersionAvailable);
  ASSERT_TRUE(pumpUntil([&] { return ic->newVersionAvailable; }));
  EXPECT_EQ(asked, 1);

  auto other = std::make_shared<IndexController>();
  other->mainController = mc;
  other->updateCheckDelayMs = 40;
  runSync(other->initController());
  std::weak_ptr<IndexController> gone = other;
  other.reset();
  EXPECT_TRUE(gone.expired());
  // A controller released before its delay runs out never asks, so the count stays 1.
  pumpFor(80);
  EXPECT_EQ(asked, 1);
}

TEST_F(IndexControllerTest, ControlsOfPagesNotBuiltYetDoNothing) {
  // The navigator treats these routes as not registered and refuses them. No page is pushed,
  // nothing redraws, and `currentEvent` stays unset.
  nav->missingRoutes = {"ApiServerPage",  "EventListPage", "ServerUserManagerPage",
                        "VotingListPage", "AboutPage",     "AppUpdatePage"};
  unlockedProfile("Anna");
  ready();
  ic->setApiServer(std::make_shared<ApiServer>("https://vote.example.org"));
  updates = 0;
  runSync(ic->goToServerPage());
  runSync(ic->goToIdPage());
  runSync(ic->goToServerUserManagerPage());
  runSync(ic->goToAboutPage());
  ic->goToAppUpdatePage();
  EventObj obj(ic->apiServer(), std::make_shared<Account>(), std::make_shared<VotingEvent>("e1"));
  ic->goToVotingPage(obj);
  pumpFor(10);
  EXPECT_TRUE(nav->pushed.empty());
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(updates, 0);
  EXPECT_FALSE(ic->currentEvent);
}

TEST_F(IndexControllerTest, RegisteredPagesArePushedWithTheirArguments) {
  unlockedProfile("Anna");
  ready();
  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  ic->setApiServer(server);

  // The event list page gets the current server as its argument, and returning from it redraws
  // once.
  auto id = start(ic->goToIdPage());
  ASSERT_EQ(nav->top(), "EventListPage");
  EXPECT_EQ(*nav->topArg<EventListRoute>(), server);
  nav->pop();
  ASSERT_TRUE(pumpUntil([&] { return id.finished(); }));
  EXPECT_EQ(updates, 1);

  auto users = start(ic->goToServerUserManagerPage());
  ASSERT_EQ(nav->top(), "ServerUserManagerPage");
  nav->pop();
  ASSERT_TRUE(pumpUntil([&] { return users.finished(); }));

  EventObj obj(server, std::make_shared<Account>(), std::make_shared<VotingEvent>("e1"));
  // `currentEvent` is set before the voting list page is pushed with that event.
  ic->goToVotingPage(obj);
  EXPECT_EQ(ic->currentEvent, obj.event);
  ASSERT_EQ(nav->top(), "VotingListPage");
  EXPECT_EQ(nav->topArg<VotingListRoute>()->event, obj.event);
  nav->pop();

  // Back from the server page without a server: one redraw and nothing more.
  ic->forgetServer();
  updates = 0;
  auto serverPage = start(ic->goToServerPage());
  ASSERT_EQ(nav->top(), "ApiServerPage");
  nav->pop();
  ASSERT_TRUE(pumpUntil([&] { return serverPage.finished(); }));
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace zelvor
