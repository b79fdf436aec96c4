// SPDX-License-Identifier: GPL-3.0-or-later
// The profile list is parsed once per change of the profile store: repeated reads share one
// parse, and every way the store or the listed profiles change is seen on the next read.
#include <gtest/gtest.h>

#include "async/async.h"
#include "controller/main_controller.h"
#include "main_controller_harness.h"
#include "test_support.h"
#include "wallet_test_util.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using test::units;

// Each test gets a main controller on a fresh data folder inside its own temporary directory, so
// profile lists never carry over between tests; the profile store must exist because the tests
// write to it directly.
class WalletListCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mc = test::startMainController(dataDir);
    ASSERT_TRUE(mc->walletsBox);
  }
  // Runs even after a failed assertion, so a failed test still stops its controller.
  void TearDown() override { test::stopMainController(mc); }

  // The clock is pinned while the profile is made, so its date is known; the list puts the
  // later-dated profile first, which is why a profile made one day after another is listed before
  // it. runSync waits until the controller has stored the profile and made it current.
  std::shared_ptr<Wallet> unlockNew(const std::string& name, const std::string& pwd, DateTime when) {
    test::FixedClock clock(when);
    auto w = test::newProfile(name, units(pwd));
    runSync(mc->onWalletDecrypted(w));
    return w;
  }

  // Asks the controller afresh on each call, so every call goes through the cached list and shows
  // what a new read returns.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& w : mc->walletsInBox()) out.push_back(w->wallet->name);
    return out;
  }

  test::TempDir tmp;
  // Members are built in declaration order, so tmp exists before its path is used here.
  fs::path dataDir = tmp.path() / "data";
  std::shared_ptr<MainController> mc;
};

// Each step states whether the store's change count must grow: writing the same value again counts
// as a change, while removing an absent key, a refused write, reads and flush must leave it as it
// was.
TEST(KvStoreChangeCountTest, GrowsWithEveryChangeOfTheContents) {
  test::TempDir tmp;
  auto store = KvStore::open("counted", tmp.path());
  ASSERT_TRUE(store);
  struct Step {
    const char* what;
    std::function<void()> run;
    bool changes;
  };
  const std::vector<Step> steps = {
      {"put", [&] { store->put("a", Value("1")); }, true},
      {"put of the same value", [&] { store->put("a", Value("1")); }, true},
      {"remove", [&] { store->remove("a"); }, true},
      {"remove of an absent key", [&] { store->remove("a"); }, false},
      {"refused put (key too long)", [&] { store->put(std::string(300, 'k'), Value("x")); }, false},
      {"get, keys, values", [&] { (void)store->get("a"), (void)store->keys(), (void)store->values(); },
       false},
      {"flush", [&] { store->flush(); }, false},
  };
  // Each step is measured against the count just before it, so a step's result does not depend on
  // the ones before.
  for (const auto& step : steps) {
    const uint64_t before = store->changeCount();
    step.run();
    if (step.changes)
      EXPECT_GT(store->changeCount(), before) << step.what;
    else
      EXPECT_EQ(store->changeCount(), before) << step.what;
  }
  // Closing also has to raise the count, so a list read before the close is not reused afterwards.
  const uint64_t before = store->changeCount();
  store->close();
  EXPECT_GT(store->changeCount(), before) << "close";
}

TEST_F(WalletListCacheTest, RepeatedReadsShareOneParse) {
  unlockNew("Anna", "a", test::at(2024, 3, 5, 10, 0, 0, 0));
  unlockNew("Bert", "b", test::at(2024, 3, 6, 10, 0, 0, 0));
  // With the profile locked nothing is current, and the list comes only from the store.
  runSync(mc->lockWallet());
  const auto first = mc->walletsInBox();
  const auto second = mc->walletsInBox();
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // Comparing shared pointers compares addresses: equal here means the same parsed objects were
  // handed out twice, not equal copies.
  EXPECT_EQ(first[0], second[0]);
  EXPECT_EQ(first[1], second[1]);
}

TEST_F(WalletListCacheTest, EveryChangeOfTheStoreIsSeenOnTheNextRead) {
  auto anna = unlockNew("Anna", "a", test::at(2024, 3, 5, 10, 0, 0, 0));
  auto bert = unlockNew("Bert", "b", test::at(2024, 3, 6, 10, 0, 0, 0));
  runSync(mc->lockWallet());
  // The later-dated profile comes first.
  EXPECT_EQ(names(), (std::vector<std::string>{"Bert", "Anna"}));

  // A profile written behind the controller's back (an import, another tool) appears.
  auto carl = test::newProfile("Carl", units("c"));
  // A later date than both earlier profiles, so the new one must head the list.
  carl->wallet->dateU = test::at(2024, 3, 7, 10, 0, 0, 0);
  // Written straight into the store, past the controller; only the store's change count can show
  // it.
  ASSERT_TRUE(mc->walletsBox->put("carl", Value(carl->toYaml())));
  EXPECT_EQ(names(), (std::vector<std::string>{"Carl", "Bert", "Anna"}));

  // A stored text replaced under the same key shows its new content.
  carl->wallet->name = "Carla";
  ASSERT_TRUE(mc->walletsBox->put("carl", Value(carl->toYaml())));
  EXPECT_EQ(names(), (std::vector<std::string>{"Carla", "Bert", "Anna"}));

  // A removed one disappears.
  ASSERT_TRUE(mc->walletsBox->remove("carl"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Bert", "Anna"}));

  // Another store in its place is read afresh.
  test::TempDir other;
  // A store opened under the same name in another folder has its own change count, which tells
  // nothing about the old store, so the read must also notice that the store itself was swapped.
  auto replacement = KvStore::open("walletsBox", other.path());
  ASSERT_TRUE(replacement);
  auto dora = test::newProfile("Dora", units("d"));
  ASSERT_TRUE(replacement->put("dora", Value(dora->toYaml())));
  auto original = mc->walletsBox;
  mc->walletsBox = replacement;
  EXPECT_EQ(names(), std::vector<std::string>{"Dora"});
  // Going back must read the original store again rather than keep the replacement's list.
  mc->walletsBox = original;
  EXPECT_EQ(names(), (std::vector<std::string>{"Bert", "Anna"}));
  // With no store at all the list is empty rather than an error.
  mc->walletsBox.reset();
  EXPECT_TRUE(names().empty());
}

TEST_F(WalletListCacheTest, UnlockingAListedProfileAndLockingItListsFreshLockedObjects) {
  unlockNew("Anna", "a", test::at(2024, 3, 5, 10, 0, 0, 0));
  runSync(mc->lockWallet());
  auto listed = mc->walletsInBox();
  ASSERT_EQ(listed.size(), 1u);
  // The home hands the listed object to the unlock page, which unlocks it in place.
  ASSERT_TRUE(listed[0]->decryptAccounts(units("a")));
  runSync(mc->onWalletDecrypted(listed[0]));
  runSync(mc->lockWallet());
  const auto again = mc->walletsInBox();
  ASSERT_EQ(again.size(), 1u);
  // After locking, the list holds a new object, so the object that was unlocked in place is not
  // listed again with its keys.
  EXPECT_NE(again[0], listed[0]);
  EXPECT_FALSE(again[0]->pwdBytes);
  EXPECT_FALSE(again[0]->wallet->keyPairX);
  EXPECT_EQ(again[0]->wallet->name, "Anna");
}

}  // namespace
}  // namespace zelvor
