// SPDX-License-Identifier: GPL-3.0-or-later
// The current profile on MainController: listing, unlocking, saving, locking, deleting, and
// the texts derived from it, against a real data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/storage/user_box.h"
#include "platform/platform.h"
#include "main_controller_harness.h"
#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "wallet_test_util.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using test::units;

// Each test starts a MainController on a data folder inside a fresh temp dir; SetUp requires the
// wallets store to be open before any test runs.
class CurrentProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mc = test::startMainController(dataDir);
    ASSERT_TRUE(mc->walletsBox);
  }
  void TearDown() override { test::stopMainController(mc); }

  // A stored profile: created, unlocked and made current at the given time.
  std::shared_ptr<Wallet> unlockNew(const std::string& name, const Utf16Units& pwd, DateTime when) {
    // The clock is fixed only for this scope, so the unlock stamps the profile with the given
    // time.
    test::FixedClock clock(when);
    auto w = test::newProfile(name, pwd);
    runSync(mc->onWalletDecrypted(w));
    return w;
  }

  // The store's data file (store names are kept in lower case).
  fs::path boxFile(const Wallet& w) const {
    std::string name = UserBox::boxName(w.wallet->publicKeyX()->bytes);
    // tolower goes through unsigned char so that bytes above 127 do not reach it as negative
    // values.
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return dataDir / (name + ".zdb");
  }

  test::TempDir tmp;
  fs::path dataDir = tmp.path() / "data";
  std::shared_ptr<MainController> mc;
};

TEST_F(CurrentProfileTest, EmptyStoreListsNothing) {
  EXPECT_TRUE(mc->walletsInBox().empty());
  EXPECT_FALSE(mc->wallet);
  // An unknown id gives no stored entry.
  EXPECT_FALSE(mc->getYamlWallet("0123"));
  runSync(mc->lockWallet());
  runSync(mc->deleteWallet());  // nothing current: nothing happens
  EXPECT_TRUE(mc->walletsInBox().empty());
}

TEST_F(CurrentProfileTest, UnlockSavesRemembersAndOpensTheUserBox) {
  const auto pwd = units("pw-anna");
  test::LogCapture log;
  // Unlocking at 14:07:00.000 must show in the stored YAML as a two-space-indented DATE_U with
  // milliseconds.
  auto w = unlockNew("Anna", pwd, test::at(2024, 3, 5, 14, 7, 0, 0));
  EXPECT_EQ(mc->wallet, w);
  const std::string id = *w->walletId();
  auto stored = mc->getYamlWallet(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, w->toYaml());
  EXPECT_NE(stored->find("  DATE_U: 2024-03-05T14:07:00.000\n"), std::string::npos) << *stored;
  // The app store remembers the id of the last unlocked profile as text.
  auto last = mc->appBox->getValue(AppBoxEnum::lastWallet);
  ASSERT_TRUE(last && last->isText());
  EXPECT_EQ(last->asText(), id);
  ASSERT_TRUE(mc->userBox && mc->userBox->box);
  EXPECT_TRUE(fs::exists(boxFile(*w)));
  EXPECT_TRUE(mc->userBox->box->isEncrypted());
  // The exact log lines show that both the save and the per-profile store set-up ran.
  EXPECT_TRUE(log.contains("MainController:  _saveWalletInBox()"));
  EXPECT_TRUE(
      log.contains("MainController:  _initMainBox(); wallet != null && wallet!.pwdBytes != null => initBox"));
  // The store was compacted: one live frame, nothing else in the file.
  const auto frame = mc->walletsBox->frameOf(id);
  ASSERT_TRUE(frame);
  // frameOf gives the offset and length of the live entry, so offset plus length equal to the file
  // size means the file ends where that frame ends.
  EXPECT_EQ(fs::file_size(dataDir / "walletsbox.zdb"), frame->first + frame->second);

  // The same profile unlocked again reuses its open store.
  mc->userBox->setLastGroupIdByServer("https://a.example", "g-1");
  // After a lock, re-reading from the store and decrypting with the same password must give back
  // the same store object and the value set before the lock.
  auto firstBox = mc->userBox->box;
  runSync(mc->lockWallet());
  auto again = Wallet::fromYaml(*mc->getYamlWallet(id));
  ASSERT_TRUE(again->decryptAccounts(pwd));
  runSync(mc->onWalletDecrypted(again));
  EXPECT_EQ(mc->userBox->box, firstBox);
  EXPECT_EQ(mc->userBox->getLastGroupIdByServer("https://a.example"), "g-1");
}

// The profile gains an event account after unlock; saving under a clock set two days later,
// fraction included, must store that exact time and still keep a single key.
TEST_F(CurrentProfileTest, ChangesAreSavedWithANewLastUseTime) {
  auto w = unlockNew("Anna", units("pw"), test::at(2024, 3, 5, 14, 7, 0, 0));
  const std::string id = *w->walletId();
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  test::addEventAccount(*w, server, "17", "u-17");
  {
    test::FixedClock clock(test::at(2024, 3, 7, 10, 0, 0, 250000));
    runSync(mc->onWalletChanged(false));
  }
  auto back = Wallet::fromYaml(*mc->getYamlWallet(id));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->wallet->dateU, test::at(2024, 3, 7, 10, 0, 0, 250000));
  ASSERT_EQ(back->servers.size(), 1u);
  EXPECT_EQ(back->servers[0]->accounts->size(), 1u);
  EXPECT_EQ(mc->walletsBox->keys(), std::vector<std::string>{id});
}

// Ordinary saves leave earlier versions until the store compacts by its rule, so the file
// stays within about twice its live bytes; a save that replaced a secret erases them at once.
TEST_F(CurrentProfileTest, SavesCompactByRuleAndEraseEarlierVersionsWhenASecretWasReplaced) {
  auto w = unlockNew("Anna", units("pw"), test::at(2024, 3, 5, 14, 7, 0, 0));
  const std::string id = *w->walletId();
  const fs::path file = dataDir / "walletsbox.zdb";
  // A single ordinary save must leave dead bytes, which shows the store appended a frame instead
  // of rewriting the whole file.
  ASSERT_TRUE(runSync(mc->saveWallet(w, WalletSaver::EarlierVersions::MayStay)));
  EXPECT_GT(mc->walletsBox->deadBytes(), 0u) << "one ordinary save rewrote the whole store";
  uintmax_t largest = 0;
  // Forty saves, keeping the largest file size seen.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(runSync(mc->saveWallet(w, WalletSaver::EarlierVersions::MayStay)));
    largest = std::max(largest, fs::file_size(file));
  }
  const auto frame = mc->walletsBox->frameOf(id);
  ASSERT_TRUE(frame);
  // The bound allows twice the end of the live frame, plus the store's minimum of dead bytes
  // before compacting, plus one more frame.
  EXPECT_LE(largest, 2 * (frame->first + frame->second) + KvStore::kCompactMinDeadBytes + frame->second);

  // An Erase save must leave no dead bytes and a file ending exactly at the live frame, and the
  // profile must still decrypt.
  ASSERT_TRUE(runSync(mc->saveWallet(w, WalletSaver::EarlierVersions::Erase)));
  const auto last = mc->walletsBox->frameOf(id);
  ASSERT_TRUE(last);
  EXPECT_EQ(mc->walletsBox->deadBytes(), 0u);
  EXPECT_EQ(fs::file_size(file), last->first + last->second);
  auto back = Wallet::fromYaml(*mc->getYamlWallet(id));
  ASSERT_TRUE(back && back->decryptAccounts(units("pw")));
}

// Three unlocks at the 5th, 4th and 6th of March give a list ordered 6th, 5th, 4th by last use.
TEST_F(CurrentProfileTest, ListIsMostRecentlyUsedFirstAndSurvivesLockAndBadEntries) {
  auto anna = unlockNew("Anna", units("a"), test::at(2024, 3, 5, 10, 0, 0, 0));
  auto bert = unlockNew("Bert", units("b"), test::at(2024, 3, 4, 10, 0, 0, 0));
  auto carl = unlockNew("Carl", units("c"), test::at(2024, 3, 6, 10, 0, 0, 0));
  // Unparsable or foreign entries are left out of the list but stay in the store.
  mc->walletsBox->put("broken", Value("WALLET: [unclosed"));
  mc->walletsBox->put("number", Value(int64_t{5}));
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& w : mc->walletsInBox()) out.push_back(w->wallet->name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Carl", "Anna", "Bert"}));
  // Unlocking Bert again makes him the most recent.
  runSync(mc->lockWallet());
  EXPECT_FALSE(mc->wallet);
  EXPECT_EQ(names().size(), 3u);
  // The profile unlocked at the 4th is re-read, decrypted and unlocked at the 8th, which moves it
  // to the front.
  auto bert2 = Wallet::fromYaml(*mc->getYamlWallet(*bert->walletId()));
  ASSERT_TRUE(bert2->decryptAccounts(units("b")));
  {
    test::FixedClock clock(test::at(2024, 3, 8, 10, 0, 0, 0));
    runSync(mc->onWalletDecrypted(bert2));
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"Bert", "Carl", "Anna"}));
  EXPECT_TRUE(mc->getYamlWallet("broken"));
  // Listed profiles are locked.
  for (const auto& w : mc->walletsInBox()) {
    // Listed profiles are read fresh from the store, so none carry password bytes or an X key
    // pair.
    EXPECT_FALSE(w->pwdBytes);
    EXPECT_FALSE(w->wallet->keyPairX);
  }
}

// A lock must clear the password bytes, both key pairs of the profile, the account's X key pair
// and its lot code, and close the websocket, while the per-profile store stays open and the
// profile stays listed.
TEST_F(CurrentProfileTest, LockWipesTheUnlockedObject) {
  auto w = unlockNew("Anna", units("pw"), test::at(2024, 3, 5, 10, 0, 0, 0));
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  auto a = test::addEventAccount(*w, server, "17", "u-17");
  a->setLotCode("LOT");
  test::LogCapture log;
  runSync(mc->lockWallet());
  EXPECT_FALSE(mc->wallet);
  EXPECT_FALSE(w->pwdBytes);
  EXPECT_FALSE(w->wallet->keyPairX);
  EXPECT_FALSE(w->wallet->keyPairEd);
  EXPECT_FALSE(a->keyPairX);
  EXPECT_FALSE(a->lotCode);
  EXPECT_TRUE(log.contains("WsController:  closeWs => disconnected"));
  EXPECT_TRUE(mc->userBox && mc->userBox->box && mc->userBox->box->isOpen());  // stays open
  EXPECT_EQ(mc->walletsInBox().size(), 1u);
}

TEST_F(CurrentProfileTest, DeleteRemovesOnlyTheCurrentProfile) {
  auto anna = unlockNew("Anna", units("a"), test::at(2024, 3, 5, 10, 0, 0, 0));
  auto bert = unlockNew("Bert", units("b"), test::at(2024, 3, 6, 10, 0, 0, 0));
  const std::string bertId = *bert->walletId();
  const fs::path bertBox = boxFile(*bert);
  // Deletes the profile unlocked last, which is the current one, and clears its password bytes.
  runSync(mc->deleteWallet());
  EXPECT_FALSE(mc->wallet);
  EXPECT_FALSE(bert->pwdBytes);
  EXPECT_FALSE(mc->getYamlWallet(bertId));
  ASSERT_EQ(mc->walletsInBox().size(), 1u);
  EXPECT_EQ(mc->walletsInBox()[0]->wallet->name, "Anna");
  EXPECT_TRUE(fs::exists(bertBox));  // the per-profile store file is not removed
  EXPECT_EQ(mc->walletsBox->keys(), std::vector<std::string>{*anna->walletId()});
}

TEST_F(CurrentProfileTest, ExportFileName) {
  test::FixedClock clock(test::at(2024, 3, 5, 14, 7, 59, 0));
  // With no current profile the name part is the literal placeholder "{n}"; at 14:07:59 the time
  // part is "24-03-05-1407", so seconds are dropped and the year has two digits.
  EXPECT_EQ(mc->walletFileName(), "Zelvor-{n}-24-03-05-1407.txt");
  struct Case {
    const char* name;
    const char* file;
  };
  // Each character other than a letter, digit or dot becomes '-' before a '-' separator: "ü" is
  // two UTF-8 bytes but turns into a single '-', "ß" followed by the separator gives "--", "/" and
  // braces become '-', "." is kept, and an empty name leaves only the two dashes.
  for (const Case& c : {Case{"Anna Maier", "Zelvor-Anna-Maier-24-03-05-1407.txt"},
                        Case{"Jürgen Groß", "Zelvor-J-rgen-Gro--24-03-05-1407.txt"},
                        Case{"../a/b", "Zelvor-..-a-b-24-03-05-1407.txt"},
                        Case{"{d}", "Zelvor--d--24-03-05-1407.txt"}, Case{"", "Zelvor--24-03-05-1407.txt"}}) {
    mc->wallet = test::fixedProfile();
    mc->wallet->wallet->name = c.name;
    EXPECT_EQ(mc->walletFileName(), c.file) << c.name;
  }
  mc->wallet.reset();
  // Without a fixed clock the real time is used, so only the shape of the name is checked.
  Clock::setForTests(nullptr);
  EXPECT_TRUE(
      std::regex_match(mc->walletFileName(), std::regex(R"(Zelvor-\{n\}-\d\d-\d\d-\d\d-\d{4}\.txt)")));
}

TEST_F(CurrentProfileTest, AppBarTitle) {
  struct Case {
    bool current;
    bool extended;
    const char* name;
    std::optional<std::string> userId;
    const char* title;
  };
  // The title stays empty unless a profile is current and extended mode is on; it then shows the
  // name in parentheses, falls back to the user id when the name is empty, and is "()" when both
  // are missing.
  const Case cases[] = {
      {false, true, "Anna", std::nullopt, ""}, {true, false, "Anna", "u", ""},
      {true, true, "Anna", "u", "(Anna)"},     {true, true, "", "u-1", "(u-1)"},
      {true, true, "", std::nullopt, "()"},
  };
  for (const auto& c : cases) {
    mc->extendedAppMode = c.extended;
    mc->wallet.reset();
    if (c.current) {
      mc->wallet = test::fixedProfile();
      mc->wallet->wallet->name = c.name;
      mc->wallet->wallet->userId = c.userId;
    }
    EXPECT_EQ(mc->currentWalletAppBarTitle(), c.title) << c.name;
  }
}

// The password, user id, lot code and the base64 of the private X key must not appear as plain
// text in the wallets store file or in the log after a save.
TEST_F(CurrentProfileTest, NoSecretInTheStoreFilesOrTheLog) {
  const std::string password = "Passwort-im-Klartext-19";
  test::LogCapture log;
  auto w = unlockNew("Anna", units(password), test::at(2024, 3, 5, 10, 0, 0, 0));
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  test::addEventAccount(*w, server, "17", "participant-secret-42")->setLotCode("LOT-SECRET-77");
  runSync(mc->onWalletChanged());
  const std::string file = test::readFile((dataDir / "walletsbox.zdb").string());
  const std::string key = crypto::base64Encode(w->wallet->keyPairX->privateKey);
  for (const std::string& s :
       {password, std::string("participant-secret-42"), std::string("LOT-SECRET-77"), key}) {
    EXPECT_EQ(file.find(s), std::string::npos) << s;
    EXPECT_FALSE(log.contains(s)) << s;
  }
}

}  // namespace
}  // namespace zelvor
