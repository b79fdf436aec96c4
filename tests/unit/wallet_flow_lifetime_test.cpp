// SPDX-License-Identifier: GPL-3.0-or-later
// Profile flows that outlive what they started with: a key submission or a deposit fetch held
// at the server while the profile is locked (and its last other owner dropped) or another
// profile is opened. The flow must not touch freed memory (run under ASan), must write nothing
// into the profile that is current by then nor into the one it started with, and must say that
// nothing was stored. Undisturbed, the same flows save the profile through MainController.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "async/async.h"
#include "async/completer.h"
#include "controller/main_controller.h"
#include "fake_voting_server.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/lot_code_from_deposit.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/s_utils.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::FakeVotingServer;
using test::messageType;

using test::pumpUntil;

template <typename T>
Task<void> into(Task<T> flow, std::shared_ptr<std::optional<T>> out) {
  T value = co_await std::move(flow);
  out->emplace(std::move(value));
}

class FlowLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mc = test::startMainController(tmp.str());
    ASSERT_TRUE(mc->walletsBox);
    server = fake.server();
    event = std::make_shared<VotingEvent>("ev-1");
    fake.setHandler([this](const FakeVotingServer::Request& r) { return handle(r); });
    // Bert is stored first; Anna is unlocked after him and is current when a flow starts.
    auto bert = test::newProfile("Bert", test::units("pass-word-2"));
    runSync(mc->onWalletDecrypted(bert));
    bertId = *bert->walletId();
    auto anna = test::newProfile("Anna", test::units("pass-word-1"));
    anna->addServer(server);
    runSync(mc->onWalletDecrypted(anna));
    annaId = *anna->walletId();
    annaOwnX = *anna->wallet->publicKeyX();
  }
  void TearDown() override {
    fake.setGate(nullptr);
    for (auto& gate : gates) gate.complete(true);
    test::stopMainController(mc);
  }

  FakeVotingServer::Reply handle(const FakeVotingServer::Request& r) {
    const std::string type = messageType(r);
    if (type == "lot-request") {
      const auto sender = MyEcCrypt::createPublicKeysFromConcat(
          *crypto::base64Decode(SUtils::mapText(Value(r.map), "Public-Key")));
      return fake.reply(Value::Map{
          {"Message-Type", Value("lot-reply")},
          {"Lot-Content~", Value(fake.encryptFor(sender.x, "participant_id: p-42\ncredential: 0815"))}});
    }
    if (type == "key-submission")
      return fake.reply(Value::Map{{"Message-Type", Value("key-submission-reply")}});
    if (type == "lot-code-request") {
      // Encrypted for another device's key: it does not decrypt, so the flow would remember it.
      const auto other = *MyEcCrypt::createKeyPairX();
      return fake.reply(Value::Map{{"Message-Type", Value("lot-code")},
                                   {"Lot-Code~", Value(fake.encryptFor(other.publicKey, "DEP-CODE-1"))},
                                   {"Original-Public-Key", Value(fake.publicKeysConcat())},
                                   {"Original-Sender", Value("organiser@vote.test")},
                                   {"Date", Value("2025-03-01T10:00:00")}});
    }
    return fake.reply(
        Value::Map{{"Message-Type", Value("rejection-notice")}, {"Rejection-Code", Value(106)}});
  }

  // Holds every request of the given type until released.
  void holdAt(const std::string& type) {
    fake.setGate([this, type](const FakeVotingServer::Request& r) -> Task<void> {
      if (messageType(r) != type) co_return;
      Completer<bool> gate;
      gates.push_back(gate);
      co_await gate.wait();
    });
  }
  std::string stored(const std::string& id) const { return mc->getYamlWallet(id).value_or(""); }
  std::vector<std::string> sentTypes() const {
    std::vector<std::string> types;
    for (const auto& r : fake.requests()) types.push_back(messageType(r));
    return types;
  }
  // What happens to the current profile while the request waits at the server.
  void interfere(bool lock) {
    if (lock) {
      runSync(mc->lockWallet());
      return;
    }
    // Another profile is unlocked: Bert read from the store, as the unlock screen does.
    auto bert = Wallet::fromYaml(stored(bertId));
    ASSERT_TRUE(bert && bert->decryptAccounts(test::units("pass-word-2")));
    runSync(mc->onWalletDecrypted(bert));
  }

  test::TempDir tmp;
  FakeVotingServer fake;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<VotingEvent> event;
  std::string annaId, bertId;
  PublicKey annaOwnX;
  std::vector<Completer<bool>> gates;
};

TEST_F(FlowLifetimeTest, UndisturbedRedemptionSavesTheProfileAndTellsListeners) {
  int notified = 0;
  mc->addListener([&] { ++notified; });
  const std::string before = stored(annaId);
  CredentialResponse r = runSync(mc->wallet->requestCredentialsFromLot(event, "LOT-1", server, mc));
  ASSERT_TRUE(r.submissionOk) << r.submissionResponse.errorMessage().value_or("");
  EXPECT_NE(stored(annaId), before);
  auto reread = Wallet::fromYaml(stored(annaId));
  ASSERT_TRUE(reread && reread->decryptAccounts(test::units("pass-word-1")));
  reread->servers[0]->decryptAccountsUserId(test::units("pass-word-1"));
  ASSERT_TRUE(reread->accountForEvent(*reread->servers[0], "ev-1"));
  EXPECT_EQ(reread->accountForEvent(*reread->servers[0], "ev-1")->publicKeysConcat(),
            r.account->publicKeysConcat());
  EXPECT_GE(notified, 1);
}

TEST_F(FlowLifetimeTest, ProfileLockedOrReplacedWhileTheServerAnswersStoresNothing) {
  struct Case {
    const char* heldAt;
    bool lock;  // else another profile is opened
    std::string error;
    std::vector<std::string> sent;
  };
  const std::string locked = std::string(Wallet::kProfileLocked) + Wallet::kKeysNotStored;
  const std::string replaced = std::string(Wallet::kProfileReplaced) + Wallet::kKeysNotStored;
  for (const Case& c : std::vector<Case>{
           {"key-submission", true, locked, {"lot-request", "key-submission"}},
           {"key-submission", false, replaced, {"lot-request", "key-submission"}},
           // Keys submitted now could not be stored: none are submitted.
           {"lot-request", true, locked, {"lot-request"}},
           {"lot-request", false, replaced, {"lot-request"}},
       }) {
    SCOPED_TRACE(std::string(c.heldAt) + (c.lock ? ", locked" : ", replaced"));
    // Anna is current and the flow (with the controller) owns her; the test keeps no owner.
    {
      auto read = Wallet::fromYaml(stored(annaId));
      ASSERT_TRUE(read && read->decryptAccounts(test::units("pass-word-1")));
      // An allocation of her own (not shared with the control block, as make_shared would):
      // freed with her last owner although the test watches her, so ASan sees any later use.
      runSync(mc->onWalletDecrypted(std::shared_ptr<Wallet>(new Wallet(*read))));
    }
    std::weak_ptr<Wallet> anna = mc->wallet;
    fake.clearRequests();
    gates.clear();
    holdAt(c.heldAt);
    auto result = std::make_shared<std::optional<CredentialResponse>>();
    spawn(into(mc->wallet->requestCredentialsFromLot(event, "LOT-1", server, mc), result));
    ASSERT_TRUE(pumpUntil([&] { return gates.size() == 1; }));

    interfere(c.lock);
    const std::string annaStored = stored(annaId);
    const std::string bertStored = stored(bertId);
    if (c.lock) {
      EXPECT_FALSE(mc->wallet);
      EXPECT_FALSE(anna.expired()) << "the waiting flow keeps its profile alive";
    }
    gates[0].complete(true);
    ASSERT_TRUE(pumpUntil([&] { return result->has_value(); }));

    const CredentialResponse& r = **result;
    EXPECT_FALSE(r.submissionOk);
    EXPECT_FALSE(r.account);
    EXPECT_EQ(r.submissionResponse.errorMessage(), "[ERROR]: " + c.error);
    EXPECT_EQ(sentTypes(), c.sent);
    // Nothing written: neither into the profile current now nor into the one the flow began with.
    EXPECT_EQ(stored(annaId), annaStored);
    EXPECT_EQ(stored(bertId), bertStored);
    if (auto held = anna.lock()) {
      EXPECT_FALSE(held->accountForEvent(*held->servers[0], "ev-1"));
    }
    if (c.lock) {
      EXPECT_TRUE(anna.expired()) << "the flow released its profile";
    } else {
      EXPECT_EQ(mc->wallet->walletId(), bertId);
      EXPECT_TRUE(mc->wallet->servers.empty());
    }
    fake.setGate(nullptr);
  }
}

TEST_F(FlowLifetimeTest, DepositFetchedWhileAnotherProfileOpensWritesNothing) {
  // Undisturbed: the code does not decrypt and the marker is saved in Anna's stored profile.
  {
    const std::string before = stored(annaId);
    auto fetched = runSync(LotCodeFromDeposit::requestDeposit(event, server, mc->wallet, mc));
    ASSERT_TRUE(fetched.deposit);
    EXPECT_FALSE(fetched.deposit->lotCode);
    EXPECT_NE(stored(annaId), before);
    EXPECT_NE(stored(annaId).find("LOT_CODE~"), std::string::npos);
  }
  // Locked, or another profile opened, while the server answers: nothing read, nothing written.
  for (bool lock : {true, false}) {
    SCOPED_TRACE(lock ? "locked" : "replaced");
    {
      auto anna = Wallet::fromYaml(stored(annaId));
      ASSERT_TRUE(anna && anna->decryptAccounts(test::units("pass-word-1")));
      runSync(mc->onWalletDecrypted(anna));
    }
    auto otherEvent = std::make_shared<VotingEvent>(lock ? "ev-2" : "ev-3");
    gates.clear();
    holdAt("lot-code-request");
    auto result = std::make_shared<std::optional<LotCodeFromDeposit::Fetched>>();
    spawn(
        into(LotCodeFromDeposit::requestDeposit(otherEvent, mc->wallet->servers[0], mc->wallet, mc), result));
    ASSERT_TRUE(pumpUntil([&] { return gates.size() == 1; }));
    interfere(lock);
    const std::string annaStored = stored(annaId);
    const std::string bertStored = stored(bertId);
    gates[0].complete(true);
    ASSERT_TRUE(pumpUntil([&] { return result->has_value(); }));
    EXPECT_FALSE((*result)->deposit);
    const std::string why = lock ? Wallet::kProfileLocked : Wallet::kProfileReplaced;
    EXPECT_EQ((*result)->response.errorMessage(), "[ERROR]: " + why + LotCodeFromDeposit::kNotRead);
    EXPECT_EQ(stored(annaId), annaStored);
    EXPECT_EQ(stored(bertId), bertStored);
    fake.setGate(nullptr);
  }
}

TEST_F(FlowLifetimeTest, ListenersHearOfProfileAndSettingChanges) {
  int notified = 0;
  mc->addListener([&] { ++notified; });
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  for (const Case& c : std::vector<Case>{
           {"save of a changed profile", [&] { runSync(mc->onWalletChanged()); }},
           {"extended mode", [&] { runSync(mc->setExtendedAppMode(true)); }},
           {"slow machine", [&] { runSync(mc->setSlowMachine(true)); }},
           {"lock", [&] { runSync(mc->lockWallet()); }},
           {"unlock",
            [&] {
              auto anna = Wallet::fromYaml(stored(annaId));
              ASSERT_TRUE(anna && anna->decryptAccounts(test::units("pass-word-1")));
              runSync(mc->onWalletDecrypted(anna));
            }},
           {"delete", [&] { runSync(mc->deleteWallet()); }},
       }) {
    SCOPED_TRACE(c.what);
    const int before = notified;
    c.act();
    EXPECT_GT(notified, before);
  }
  EXPECT_FALSE(mc->getYamlWallet(annaId));
}

}  // namespace
}  // namespace zelvor
