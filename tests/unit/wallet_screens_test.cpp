// SPDX-License-Identifier: GPL-3.0-or-later
// The controllers of the profile screens against fake platform services and a real data
// folder: creating, unlocking, importing and exporting a profile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "controller/message_bar_controller.h"
#include "fake_platform.h"
#include "main_controller_harness.h"
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "objects/wallet.h"
#include "test_support.h"
#include "ui/routes.h"
#include "ui/wallet/create_wallet_controller.h"
#include "ui/wallet/decrypt_wallet_controller.h"
#include "ui/wallet/export_wallet.h"
#include "ui/wallet/import_controller.h"
#include "wallet_test_util.h"
#include "virtual_clock.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using test::units;

// Runs whatever the main context has ready (resumptions after a page closed, for example).
void drain() {
  // Runs ready work without blocking until none is left; the cap of 1000 rounds keeps work that
  // keeps rescheduling itself from hanging the test.
  for (int i = 0; i < 1000 && detail::iterateMainContext(false); ++i) {
  }
}

// A real main controller on a temporary data folder with fake platform services; each test starts
// with the home page as the only page.
class ProfileScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mc = test::startMainController(dataDir);
    ASSERT_TRUE(mc->walletsBox);
    // A second handle to the store lets a test take the store from the controller and give it
    // back.
    walletsBox = mc->walletsBox;
    platform.navigator->replaceAll<IndexRoute>();
  }
  void TearDown() override {
    // Pending resumptions run before the controller is stopped.
    drain();
    // The fixture keeps its own handle of the profile store; close that one too.
    if (walletsBox) walletsBox->close();
    test::stopMainController(mc);
  }

  // A profile stored in the data folder and locked again; returns its stored text.
  std::string storeProfile(const std::string& name, const std::string& pwd) {
    auto w = test::newProfile(name, units(pwd));
    // The profile is stored through the controller; its id is read while it is still unlocked, and
    // then it is locked so the test starts with nothing current.
    runSync(mc->onWalletDecrypted(w));
    const std::string id = *w->walletId();
    runSync(mc->lockWallet());
    return *mc->getYamlWallet(id);
  }

  // A decrypt controller on a pushed unlock page, as DecryptWalletPage sets it up.
  std::shared_ptr<DecryptWalletController> unlockPageFor(std::shared_ptr<Wallet> locked) {
    // Registered under the route now on top, so the controller belongs to that page.
    auto c = ControllerRegistry::instance().put(std::make_shared<DecryptWalletController>(),
                                                platform.navigator->currentRouteId());
    c->initController(std::move(locked), platform.navigator->currentRouteId());
    return c;
  }

  std::shared_ptr<ImportController> importPage() {
    // The import route is pushed first and its result task kept; the controller is then registered
    // under the new top route.
    importResult = platform.navigator->push<ImportWalletRoute>();
    auto c = ControllerRegistry::instance().put(std::make_shared<ImportController>(),
                                                platform.navigator->currentRouteId());
    c->initController(platform.navigator->currentRouteId());
    return c;
  }

  test::TempDir tmp;
  fs::path dataDir = tmp.path() / "data";
  fakes::FakePlatform platform;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<KvStore> walletsBox;
  // What the import page hands back when it closes.
  Task<std::optional<std::shared_ptr<Wallet>>> importResult;
};

// --- Creating a profile ---

TEST_F(ProfileScreensTest, FinishIsAllowedByNameLengthAndMatchingPasswords) {
  // Finishing needs a name of at least two characters, counted as characters not bytes, two
  // exactly equal passwords, and no creation under way.
  struct Case {
    const char* name;
    const char* pwd;
    const char* repeat;
    bool creating;
    bool allowed;
  };
  const Case cases[] = {
      {"", "", "", false, false},
      {"A", "pw", "pw", false, false},  // one character is too short
      {"Ä", "", "", false, false},      // one character in two bytes
      {"An", "", "", false, true},      // two empty passwords match
      {"Äö", "x", "x", false, true},    // two characters in four bytes
      {"Anna", "geheim", "Geheim", false, false},
      {"Anna", "geheim", "geheim ", false, false},
      {"Anna", "geheim", "geheim", false, true},
      {"Anna", "geheim", "geheim", true, false},  // a creation is under way
  };
  for (const auto& c : cases) {
    // A fresh controller per case, so no state passes between cases.
    CreateWalletController ctl;
    ctl.nameController->setText(c.name);
    ctl.pwdController->setText(c.pwd);
    ctl.pwdRepeatController->setText(c.repeat);
    ctl.isCreating = c.creating;
    EXPECT_EQ(ctl.allowEncrypt(), c.allowed)
        << c.name << "/" << c.pwd << "/" << c.repeat << "/" << c.creating;
  }
}

TEST_F(ProfileScreensTest, CreatingStoresTheProfileAndMakesItCurrent) {
  test::LogCapture log;
  auto ctl = std::make_shared<CreateWalletController>();
  ctl->initController();
  ctl->nameController->setText(" Anna Maier ");
  ctl->pwdController->setText("Pw-Geheim-4711");
  ctl->pwdRepeatController->setText("Pw-Geheim-4711");
  // Records the state at every notification: the first shows the creation started, the last shows
  // it finished.
  std::vector<std::pair<bool, bool>> seen;  // (isCreating, walletCreated) at every refresh
  ctl->addListener([&] { seen.emplace_back(ctl->isCreating, ctl->walletCreated); });
  runSync(ctl->onClickEncryptKeys());

  EXPECT_TRUE(ctl->walletCreated);
  EXPECT_FALSE(ctl->isCreating);
  EXPECT_FALSE(ctl->fatalError);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), std::make_pair(true, false));
  EXPECT_EQ(seen.back(), std::make_pair(false, true));

  ASSERT_TRUE(mc->wallet);
  const auto id = mc->wallet->walletId();
  ASSERT_TRUE(id);
  // The name is stored with its blanks; reading the stored text trims them.
  EXPECT_EQ(mc->wallet->wallet->name, " Anna Maier ");  // as typed
  const auto stored = mc->getYamlWallet(*id);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find(" Anna Maier "), std::string::npos) << *stored;
  // The new profile's id is remembered as the last one used.
  auto last = mc->appBox->getValue(AppBoxEnum::lastWallet);
  ASSERT_TRUE(last && last->isText());
  EXPECT_EQ(last->asText(), *id);

  // The stored profile opens with the password typed, and only with it.
  auto back = Wallet::fromYaml(*stored);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->wallet->name, "Anna Maier");  // reading trims
  // A password differing in its last character does not open it.
  EXPECT_FALSE(back->decryptAccounts(units("Pw-Geheim-4712")));
  EXPECT_TRUE(back->decryptAccounts(units("Pw-Geheim-4711")));
  EXPECT_EQ(back->walletId(), id);
  EXPECT_FALSE(log.contains("Pw-Geheim-4711"));
}

TEST_F(ProfileScreensTest, PressingFinishWhenNotAllowedDoesNothing) {
  CreateWalletController ctl;
  ctl.nameController->setText("Anna");
  ctl.pwdController->setText("a");
  ctl.pwdRepeatController->setText("b");
  runSync(ctl.onClickEncryptKeys());
  EXPECT_FALSE(ctl.walletCreated);
  EXPECT_FALSE(mc->wallet);
  EXPECT_TRUE(mc->walletsInBox().empty());
}

TEST_F(ProfileScreensTest, AFailedSaveShowsTheFatalErrorWithTheStepsReached) {
  auto current = test::newProfile("Bert", units("pw-bert"));
  runSync(mc->onWalletDecrypted(current));
  // The profile store goes away: the new profile cannot be saved.
  mc->walletsBox = nullptr;
  test::LogCapture log;
  CreateWalletController ctl;
  ctl.nameController->setText("Anna");
  ctl.pwdController->setText("Pw-Geheim-4711");
  ctl.pwdRepeatController->setText("Pw-Geheim-4711");
  runSync(ctl.onClickEncryptKeys());

  EXPECT_FALSE(ctl.walletCreated);
  EXPECT_FALSE(ctl.isCreating);
  EXPECT_TRUE(ctl.fatalError);
  // The error text lists every step reached; it must end at the save step without that step's OK
  // line, which shows exactly where creation stopped.
  const std::string expectedStart =
      "_createAndEncryptWallet: Create Wallet..\nCreate Wallet: OK\nCreate Account..\nCreate Account: OK\n"
      "Create Keys...\nCreate Keys: OK\nEncrypt Keys...\nEncrypt Keys: OK\nEncrypt onWalletChanged...\n";
  // rfind with position 0 only matches at the start, so this is a prefix test.
  EXPECT_EQ(ctl.fatalErrorText.rfind(expectedStart, 0), 0u) << ctl.fatalErrorText;
  EXPECT_EQ(ctl.fatalErrorText.find("Encrypt onWalletChanged: OK"), std::string::npos);
  EXPECT_TRUE(log.contains("CreateWalletController [ERROR]: _createAndEncryptWallet: Create Wallet.."));
  EXPECT_FALSE(log.contains("Pw-Geheim-4711"));
  // The profile that was current before stays current.
  EXPECT_EQ(mc->wallet, current);
  mc->walletsBox = walletsBox;

  // The input can be submitted again once saving works.
  runSync(ctl.onClickEncryptKeys());
  EXPECT_TRUE(ctl.walletCreated);
  EXPECT_FALSE(ctl.fatalError);
  EXPECT_EQ(mc->walletsInBox().size(), 2u);
}

// "Verstanden": the creation page closes with its result and the home below stays (the same
// route); a page that lies above the creation page goes too.
TEST_F(ProfileScreensTest, FinishClosesWithTheResultAndGoesBackToTheSameHome) {
  auto nav = platform.navigator;
  const int home = nav->currentRouteId();
  auto pushed = nav->push<CreateWalletRoute>();
  CreateWalletController ctl;
  ctl.initController(nav->currentRouteId());
  // The creation page closes with true and the home below keeps its route id.
  ctl.onFinish();
  ASSERT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->top(), "IndexPage");
  EXPECT_EQ(nav->currentRouteId(), home);
  EXPECT_EQ(runSync(std::move(pushed)), std::optional<bool>(true));

  auto again = nav->push<CreateWalletRoute>();
  CreateWalletController second;
  second.initController(nav->currentRouteId());
  // A page above the creation page: finishing closes both, and the creation page gets no result
  // because it was not on top.
  auto above = nav->push<AboutRoute>();
  second.onFinish();
  ASSERT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->currentRouteId(), home);
  EXPECT_FALSE(runSync(std::move(again)));  // not on top when finished: closed without a result
  EXPECT_FALSE(runSync(std::move(above)));

  // Without a home below, the home becomes the only page.
  nav->replaceAll<CreateWalletRoute>();
  CreateWalletController alone;
  alone.initController(nav->currentRouteId());
  alone.onFinish();
  ASSERT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->top(), "IndexPage");
}

TEST_F(ProfileScreensTest, ClosingWipesThePasswordFields) {
  auto ctl = std::make_shared<CreateWalletController>();
  // The text fields are kept apart from the controller so they can be checked after it is gone.
  auto pwd = ctl->pwdController;
  auto repeat = ctl->pwdRepeatController;
  ctl->nameController->setText("Anna");
  pwd->setText("Pw-Geheim-4711");
  repeat->setText("Pw-Geheim-4711");
  // Dropping the last reference destroys the controller, which empties both password fields.
  ctl.reset();
  EXPECT_EQ(pwd->text(), "");
  EXPECT_EQ(repeat->text(), "");
}

// --- Unlocking ---

TEST_F(ProfileScreensTest, UnlockWithWrongThenRightPassword) {
  const std::string stored = storeProfile("Anna", "Pw-Geheim-4711");
  auto locked = Wallet::fromYaml(stored);
  ASSERT_TRUE(locked);
  auto nav = platform.navigator;
  auto result = nav->push<DecryptWalletRoute>(locked);
  auto ctl = unlockPageFor(locked);
  // Unlocking is allowed even with an empty field.
  EXPECT_TRUE(ctl->allowDecrypt());

  test::LogCapture log;
  ctl->pwdController->setText("Pw-Geheim-4712");
  // The attempt runs as async work; drain lets it finish.
  ctl->onClickDecryptWallet();
  drain();
  // A wrong password shows the error, keeps the page open and leaves the profile locked.
  EXPECT_EQ(ctl->errorText, std::optional<std::string>("Passwort falsch"));
  EXPECT_FALSE(ctl->isDecrypting);
  EXPECT_FALSE(locked->pwdBytes);
  EXPECT_EQ(nav->top(), "DecryptWalletPage");
  EXPECT_TRUE(log.contains("DecryptKeysController:  onClickDecryptWallet"));
  EXPECT_TRUE(log.contains("DecryptKeysController [ERROR]: _decryptKeys: FAILS"));

  // An empty password is tried like any other.
  ctl->pwdController->setText("");
  ctl->onClickDecryptWallet();
  drain();
  EXPECT_EQ(ctl->errorText, std::optional<std::string>("Passwort falsch"));

  ctl->pwdController->setText("Pw-Geheim-4711");
  ctl->onClickDecryptWallet();
  drain();
  EXPECT_EQ(nav->top(), "IndexPage");
  // The page closes with true and the object handed in is itself the one unlocked.
  EXPECT_EQ(runSync(std::move(result)), std::optional<bool>(true));  // the profile is unlocked in place
  EXPECT_TRUE(locked->pwdBytes);
  EXPECT_TRUE(locked->wallet->keyPairEd && locked->wallet->keyPairX);
  // This prefix appears in both the wrong and the right password, so neither was logged.
  EXPECT_FALSE(log.contains("Pw-Geheim-471"));
}

TEST_F(ProfileScreensTest, AProfileMadeWithAnEmptyPasswordUnlocksWithAnEmptyOne) {
  auto locked = Wallet::fromYaml(storeProfile("Leer", ""));
  auto nav = platform.navigator;
  auto result = nav->push<DecryptWalletRoute>(locked);
  auto ctl = unlockPageFor(locked);
  // The field is empty, and that empty password unlocks this profile.
  ctl->onClickDecryptWallet();
  drain();
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(runSync(std::move(result)), std::optional<bool>(true));
}

// --- Importing ---

TEST_F(ProfileScreensTest, ImportingAFileAsksForThePasswordAndStoresTheProfile) {
  // A profile exported elsewhere: its stored text, never seen by this data folder.
  auto elsewhere = test::newProfile("Carla", units("Pw-Carla-99"));
  const std::string fileText = elsewhere->toYaml();
  const std::string id = *elsewhere->walletId();
  // The fake file dialog returns this text.
  platform.files->openResult = fileText;

  auto ctl = importPage();
  // Reads the chosen file, parses it and opens the unlock page with the parsed profile.
  ctl->loadWalletFile();
  drain();
  EXPECT_EQ(platform.files->openCalls, 1);
  ASSERT_EQ(platform.navigator->top(), "DecryptWalletPage");
  auto* args = platform.navigator->topArg<DecryptWalletRoute>();
  ASSERT_TRUE(args && *args);
  // The unlock page gets the import controller's own profile object.
  EXPECT_EQ(*args, ctl->wallet);
  EXPECT_EQ((*args)->wallet->name, "Carla");

  // A second press while the unlock page is open does nothing.
  ctl->loadWalletFile();
  drain();
  EXPECT_EQ(platform.files->openCalls, 1);

  auto unlock = unlockPageFor(*args);
  unlock->pwdController->setText("Pw-Carla-99");
  unlock->onClickDecryptWallet();
  drain();

  EXPECT_FALSE(ctl->errorText);
  EXPECT_EQ(platform.navigator->top(), "IndexPage");
  // Closing the import page released its controller from the registry.
  EXPECT_FALSE(ControllerRegistry::instance().find<ImportController>());  // released with its page
  // The import page's result is the unlocked profile, which is now current.
  auto handed = runSync(std::move(importResult));
  ASSERT_TRUE(handed && *handed);
  EXPECT_EQ(mc->wallet, *handed);
  EXPECT_EQ((*handed)->walletId(), id);
  auto stored = mc->getYamlWallet(id);
  ASSERT_TRUE(stored);
  auto back = Wallet::fromYaml(*stored);
  ASSERT_TRUE(back && back->decryptAccounts(units("Pw-Carla-99")));
  EXPECT_EQ(back->wallet->name, "Carla");
  // Nothing was replaced, so nothing was kept aside.
  for (const auto& e : fs::directory_iterator(dataDir))
    EXPECT_EQ(e.path().filename().string().find("-ersetzt"), std::string::npos) << e.path();
}

TEST_F(ProfileScreensTest, LeavingTheUnlockPageEndsTheImportSilently) {
  platform.files->openResult = test::newProfile("Carla", units("pw"))->toYaml();
  auto ctl = importPage();
  ctl->loadWalletFile();
  drain();
  ASSERT_EQ(platform.navigator->top(), "DecryptWalletPage");
  // Leaving the unlock page returns to the import page with no error and nothing stored.
  platform.navigator->pop();
  drain();
  EXPECT_EQ(platform.navigator->top(), "ImportWalletPage");
  EXPECT_FALSE(ctl->errorText);
  EXPECT_FALSE(mc->wallet);
  EXPECT_TRUE(mc->walletsInBox().empty());
  // And the participant may choose again.
  ctl->loadWalletFile();
  drain();
  EXPECT_EQ(platform.files->openCalls, 2);
}

TEST_F(ProfileScreensTest, ACancelledChoiceEndsTheImportWithoutAMessage) {
  // No text means the dialog was cancelled.
  platform.files->openResult = std::nullopt;
  auto ctl = importPage();
  ctl->loadWalletFile();
  drain();
  EXPECT_EQ(platform.files->openCalls, 1);
  EXPECT_FALSE(ctl->errorText);
  EXPECT_EQ(platform.navigator->top(), "ImportWalletPage");
}

TEST_F(ProfileScreensTest, FilesThatAreNoProfileShowWrongWalletFile) {
  const std::string good = test::newProfile("Carla", units("pw"))->toYaml();
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case must be refused with the same message; the padding alone is kMaxFileBytes long, so
  // that file is over the limit whatever the limit is.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"blank lines", "\n\n  \n"},
      {"plain text", "Einkaufsliste: Brot, Milch"},
      {"a YAML list", "- a\n- b\n"},
      {"servers but no own account", "SERVER: []\n"},
      {"an own account without keys", "WALLET:\n  NAME: Anna\n  MODE: Mode.wallet\n"},
      {"broken YAML", "WALLET: [\n  NAME: {\n"},
      {"not UTF-8", "WALLET:\n  NAME: \xff\xfe\xfd\n"},
      {"a profile with a Latin-1 name", std::string(good).replace(good.find("Carla"), 5, "J\xfcrgen")},
      {"a profile padded past 1 MiB", good + "#" + std::string(ImportController::kMaxFileBytes, 'x') + "\n"},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
      {"NUL bytes", std::string("WALLET:\0\0\0", 10)},
  };
  for (const auto& c : cases) {
    platform.files->openResult = c.bytes;
    auto ctl = importPage();
    ctl->loadWalletFile();
    drain();
    EXPECT_EQ(ctl->errorText, std::optional<std::string>("Wrong wallet file")) << c.what;
    EXPECT_EQ(platform.navigator->top(), "ImportWalletPage") << c.what;
    // The page is closed after each case, so the next case pushes a fresh page and controller.
    platform.navigator->pop();
    drain();
  }
  EXPECT_TRUE(mc->walletsInBox().empty());
  EXPECT_FALSE(mc->wallet);
}

TEST_F(ProfileScreensTest, ImportingAnOlderExportReplacesTheStoredStateAndKeepsItAside) {
  // The stored profile has an event account that the older export does not have.
  test::FixedClock clock(test::at(2024, 3, 5, 14, 7, 0, 0));
  auto w = test::newProfile("Anna Maier", units("pw-anna"));
  // The export is taken before the event account is added, so it is older than the stored state.
  const std::string olderExport = w->toYaml();
  runSync(mc->onWalletDecrypted(w));
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  test::addEventAccount(*w, server, "17", "u-17");
  runSync(mc->onWalletChanged());
  const std::string id = *w->walletId();
  // The newer stored text is kept to compare with the copy set aside.
  const std::string newer = *mc->getYamlWallet(id);
  runSync(mc->lockWallet());

  test::LogCapture log;
  platform.files->openResult = olderExport;
  auto ctl = importPage();
  ctl->loadWalletFile();
  drain();
  auto unlock = unlockPageFor(*platform.navigator->topArg<DecryptWalletRoute>());
  unlock->pwdController->setText("pw-anna");
  unlock->onClickDecryptWallet();
  drain();

  // One stored profile under the same id, now with the imported content.
  auto list = mc->walletsInBox();
  ASSERT_EQ(list.size(), 1u);
  auto storedNow = Wallet::fromYaml(*mc->getYamlWallet(id));
  ASSERT_TRUE(storedNow);
  // The imported content, which has no servers, now stands under the same id.
  EXPECT_TRUE(storedNow->servers.empty());
  // The replaced state is kept, byte for byte, and can be imported again.
  const fs::path kept = dataDir / "Zelvor-Anna-Maier-24-03-05-1407-ersetzt.txt";
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(test::readFile(kept.string()), newer);
  EXPECT_TRUE(log.contains(kept.string()));
  // Only the owner may read and write the kept copy.
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A second import in the same minute keeps the state it replaces under a new name.
  platform.files->openResult = olderExport;
  ctl = importPage();
  ctl->loadWalletFile();
  drain();
  unlock = unlockPageFor(*platform.navigator->topArg<DecryptWalletRoute>());
  unlock->pwdController->setText("pw-anna");
  unlock->onClickDecryptWallet();
  drain();
  // The second copy in the same minute gets "-2" before the suffix, and the first copy is left as
  // it was.
  EXPECT_TRUE(fs::exists(dataDir / "Zelvor-Anna-Maier-24-03-05-1407-2-ersetzt.txt"));
  EXPECT_EQ(test::readFile(kept.string()), newer);
}

TEST_F(ProfileScreensTest, WhenTheReplacedStateCannotBeKeptNothingIsReplaced) {
  auto w = test::newProfile("Anna", units("pw-anna"));
  const std::string exportText = w->toYaml();
  runSync(mc->onWalletDecrypted(w));
  const std::string id = *w->walletId();
  const std::string stored = *mc->getYamlWallet(id);
  runSync(mc->lockWallet());
  // The data folder's path now runs through a plain file: nothing can be written there.
  const fs::path blocker = tmp.path() / "blocker";
  std::ofstream(blocker) << "x";
  mc->appDataPath = (blocker / "data").string();

  platform.files->openResult = exportText;
  auto ctl = importPage();
  ctl->loadWalletFile();
  drain();
  auto unlock = unlockPageFor(*platform.navigator->topArg<DecryptWalletRoute>());
  unlock->pwdController->setText("pw-anna");
  unlock->onClickDecryptWallet();
  drain();
  // The copy cannot be written, so the import stops with kBackupFailed, the stored text stays as
  // before and nothing becomes current.
  EXPECT_EQ(ctl->errorText, std::optional<std::string>(ImportController::kBackupFailed));
  EXPECT_EQ(platform.navigator->top(), "ImportWalletPage");
  EXPECT_EQ(*mc->getYamlWallet(id), stored);
  EXPECT_FALSE(mc->wallet);
}

// --- Exporting ---

TEST_F(ProfileScreensTest, ExportWritesTheStoredTextToTheChosenPathAndSaysWhere) {
  test::FixedClock clock(test::at(2024, 3, 5, 14, 7, 0, 0));
  auto w = test::newProfile("Anna Maier", units("pw-anna"));
  runSync(mc->onWalletDecrypted(w));
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  test::addEventAccount(*w, server, "17", "u-17");
  runSync(mc->onWalletChanged());
  const std::string stored = *mc->getYamlWallet(*w->walletId());

  // A new folder and a blank in the file name.
  const fs::path chosen = tmp.path() / "Ordner" / "mein profil.txt";
  fs::create_directories(chosen.parent_path());
  platform.files->documents = (tmp.path() / "Dokumente").string();
  platform.files->saveResult = chosen.string();
  test::LogCapture log;
  // The export uses the current unlocked profile, opens the save dialog in the documents folder
  // with a suggested name, and writes the stored text.
  EXPECT_TRUE(runSync(ExportWallet::download()));

  EXPECT_EQ(platform.files->saveFolder, platform.files->documents);
  // The suggested name follows the same pattern as kept copies, without the suffix for replaced
  // states.
  EXPECT_EQ(platform.files->saveSuggestedName, "Zelvor-Anna-Maier-24-03-05-1407.txt");
  EXPECT_EQ(test::readFile(chosen.string()), stored);
  EXPECT_EQ(MessageBarController::to()->visibleText(),
            std::optional<std::string>("Die Datei wurde gespeichert in: " + chosen.string()));
  EXPECT_TRUE(log.contains("ExportWallet:  download()"));

  // Exporting again over the same file replaces it whole.
  { std::ofstream(chosen, std::ios::binary) << std::string(20000, 'z'); }
  EXPECT_TRUE(runSync(ExportWallet::download()));
  EXPECT_EQ(test::readFile(chosen.string()), stored);
}

TEST_F(ProfileScreensTest, ACancelledOrFailedExportSaysSoOrNothing) {
  auto w = test::newProfile("Anna", units("pw-anna"));
  runSync(mc->onWalletDecrypted(w));
  auto bar = MessageBarController::to();

  // Cancelling the dialog fails without a message.
  platform.files->saveResult = std::nullopt;
  EXPECT_FALSE(runSync(ExportWallet::download()));
  EXPECT_FALSE(bar->visibleText());

  // The folder does not exist, so writing fails, the message names the path and no file is
  // created.
  const std::string unwritable = (tmp.path() / "fehlt" / "x.txt").string();
  platform.files->saveResult = unwritable;
  EXPECT_FALSE(runSync(ExportWallet::download()));
  EXPECT_EQ(bar->visibleText(),
            std::optional<std::string>("Die Datei konnte nicht gespeichert werden: " + unwritable));
  EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(ProfileScreensTest, ExportWithoutAnUnlockedProfileOpensNoDialog) {
  platform.files->saveResult = (tmp.path() / "x.txt").string();
  // A marker value that would be overwritten if the dialog were opened.
  platform.files->saveSuggestedName = "unset";
  EXPECT_FALSE(runSync(ExportWallet::download()));
  EXPECT_EQ(platform.files->saveSuggestedName, "unset");
  EXPECT_FALSE(fs::exists(tmp.path() / "x.txt"));
}

TEST_F(ProfileScreensTest, ExportAndImportGiveTheSameStoredProfile) {
  auto w = test::newProfile("Anna", units("pw-anna"));
  runSync(mc->onWalletDecrypted(w));
  const std::string id = *w->walletId();
  const fs::path file = tmp.path() / "export.txt";
  platform.files->saveResult = file.string();
  // The export is written while the profile is still unlocked and current; it is locked only
  // afterwards.
  ASSERT_TRUE(runSync(ExportWallet::download()));
  runSync(mc->lockWallet());

  platform.files->openResult = test::readFile(file.string());
  auto ctl = importPage();
  ctl->loadWalletFile();
  drain();
  auto unlock = unlockPageFor(*platform.navigator->topArg<DecryptWalletRoute>());
  unlock->pwdController->setText("pw-anna");
  unlock->onClickDecryptWallet();
  drain();
  auto list = mc->walletsInBox();
  // Importing the exported file gives one stored profile with the same id, now current again.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(mc->wallet->walletId(), id);
}

TEST_F(ProfileScreensTest, TheNoticeHidesAfterItsTime) {
  // Time moves only when advance is called, so the timers are tested exactly.
  test::VirtualClock clock;
  auto bar = MessageBarController::to();
  bar->show("eins", 20);
  // The second notice's time counts from its own show.
  bar->show("zwei", 200);  // replaces the first; the first's timer does not hide it
  clock.advance(60);
  EXPECT_EQ(bar->visibleText(), std::optional<std::string>("zwei"));
  // One unit before the second notice's time it is still shown.
  clock.advance(139);
  EXPECT_EQ(bar->visibleText(), std::optional<std::string>("zwei"));
  // At the second notice's time it is hidden.
  clock.advance(1);
  EXPECT_FALSE(bar->visibleText());
}

}  // namespace
}  // namespace zelvor
