// SPDX-License-Identifier: GPL-3.0-or-later
// Credentials and key checks against a scripted server: reading a lot content, the lot request
// with its key submission (a second redemption re-keys the event's account in place), the
// failures of each step, and the participant-details key check. Plus the deposited lot code:
// decrypting it, and remembering one that does not decrypt once, also across a reload.
#include <gtest/gtest.h>

#include "async/async.h"
#include "fake_voting_server.h"
#include "objects/error_message.h"
#include "objects/lot_code_from_deposit.h"
#include "objects/participant_data.h"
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

std::string text(const SecureBytes& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

PublicKeys keysOf(const std::string& concat) {
  return MyEcCrypt::createPublicKeysFromConcat(*crypto::base64Decode(concat));
}

TEST(AccountCredentialsTest, LotContentIsReadWithTheCredentialAsText) {
  FakeVotingServer fake;
  auto server = fake.server();
  Account account(Mode::event);
  account.createNewKeys();
  struct Case {
    std::string content;
    std::optional<std::string> participant;
    std::optional<std::string> credential;
  };
  for (const Case& c : std::vector<Case>{
           {"participant_id: p-7\ncredential: 007", "p-7", "007"},
           {"credential: true\nparticipant_id: 12", "12", "true"},
           {"participant_id: p-8\ncredential: Abc-9", "p-8", "Abc-9"},
           {"participant_id: p-9", "p-9", std::nullopt},
           {"  \n participant_id: p-1 \ncredential:   xyz  \n", "p-1", "xyz"},
       }) {
    SCOPED_TRACE(c.content);
    Credential got = account.decryptCredentialFromLotContent(
        *server, fake.encryptFor(account.publicKeyX().value(), c.content));
    EXPECT_FALSE(got.error);
    EXPECT_EQ(got.participantId, c.participant);
    EXPECT_EQ(got.credential ? std::optional<std::string>(text(*got.credential)) : std::nullopt,
              c.credential);
  }
}

TEST(AccountCredentialsTest, UnreadableLotContentGivesOnlyAnErrorAndLogsNoSecret) {
  FakeVotingServer fake;
  auto server = fake.server();
  Account account(Mode::event);
  account.createNewKeys();
  test::LogCapture log;
  Credential broken = account.decryptCredentialFromLotContent(
      *server,
      fake.encryptFor(account.publicKeyX().value(), "participant_id: [p-1\ncredential: GEHEIM-4711"));
  EXPECT_EQ(broken.error, Account::kLotContentUnreadable);
  EXPECT_FALSE(broken.participantId);
  EXPECT_FALSE(broken.credential);
  EXPECT_FALSE(log.contains("GEHEIM-4711"));
  EXPECT_FALSE(log.contains("p-1"));

  Credential notForUs = account.decryptCredentialFromLotContent(*server, "bm90IGEgY2lwaGVy");
  EXPECT_TRUE(notForUs.error);
  EXPECT_FALSE(notForUs.credential);
}

// A server that redeems lot code "LOT-1" for participant "p-42" with credential "0815" and
// registers the keys of a key submission that brings that credential.
class CredentialFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wallet = test::newProfile("Anna", test::units("pass-word-1"));
    server = fake.server();
    event = std::make_shared<VotingEvent>("ev-1");
    fake.setHandler([this](const FakeVotingServer::Request& r) { return handle(r); });
  }

  FakeVotingServer::Reply handle(const FakeVotingServer::Request& r) {
    const Value req(r.map);
    const auto sender = keysOf(SUtils::mapText(req, "Public-Key"));
    const std::string type = messageType(r);
    auto reject = [&](int code, const char* reason) {
      return fake.reply(Value::Map{{"Message-Type", Value("rejection-notice")},
                                   {"Rejection-Code", Value(code)},
                                   {"Rejection-Reason", Value(reason)}});
    };
    if (type == "lot-request") {
      auto code = MyAesCrypt::decryptMessage(fake.x, SUtils::mapText(req, "Lot-Code~"), sender.x);
      if (!code || *code != "LOT-1") return reject(202, "Unbekannter Loscode");
      return fake.reply(Value::Map{{"Message-Type", Value("lot-reply")},
                                   {"Lot-Content~", Value(fake.encryptFor(sender.x, lotContent))}});
    }
    if (type == "key-submission") {
      auto credential = MyAesCrypt::decryptMessage(fake.x, SUtils::mapText(req, "Credential~"), sender.x);
      if (!credential || *credential != "0815") return reject(204, "Falsche Zugangsdaten");
      registered = SUtils::mapText(req, "Public-Key");
      return fake.reply(Value::Map{{"Message-Type", Value("key-submission-reply")}});
    }
    if (type == "participant-details-request") {
      if (registered.empty()) return fake.reply(Value::Map{{"Message-Type", Value("participant-details")}});
      return fake.reply(
          Value::Map{{"Message-Type", Value("participant-details")},
                     {"Participant-Data", Value(Value::Map{{"public_key", Value(registered)}})}});
    }
    return reject(106, "Unbekannt");
  }

  FakeVotingServer fake;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<VotingEvent> event;
  std::string lotContent = "participant_id: p-42\ncredential: 0815";
  std::string registered;
};

TEST_F(CredentialFlowTest, RedeemingCreatesAnEventAccountWithRegisteredKeys) {
  CredentialResponse r = runSync(wallet->requestCredentialsFromLot(event, "LOT-1", server, nullptr));
  ASSERT_TRUE(r.lotOk) << r.lotResponse.errorMessage().value_or("");
  ASSERT_TRUE(r.submissionOk) << r.submissionResponse.errorMessage().value_or("");
  ASSERT_TRUE(r.account);
  EXPECT_EQ(r.account->userId, "p-42");
  EXPECT_EQ(r.account->eventId, "ev-1");
  EXPECT_EQ(r.account->mode, Mode::event);
  EXPECT_TRUE(r.account->compareLotCode("LOT-1"));
  EXPECT_FALSE(r.account->credential);  // used, not kept
  EXPECT_EQ(r.account->publicKeysConcat(), registered);
  ASSERT_EQ(wallet->servers.size(), 1u);
  EXPECT_EQ(wallet->servers[0]->accounts->size(), 1u);
  EXPECT_EQ(wallet->accountForEvent(*wallet->servers[0], "ev-1"), r.account);
  // The lot request was signed by a fresh account, not by the new event account.
  const auto& lot = fake.requests()[0];
  EXPECT_EQ(messageType(lot), "lot-request");
  EXPECT_EQ(lot.text.rfind("Signature: '", 0), 0u);
  EXPECT_NE(SUtils::mapText(Value(lot.map), "Public-Key"), registered);

  // The key check: true for the account's own keys.
  KeyCheckResult check = runSync(r.account->checkUsersPubKeyOnServer(server));
  EXPECT_EQ(check.matches, std::optional<bool>(true));
  EXPECT_EQ(std::any_cast<ParticipantData>(check.response.resultData).publicKey, registered);

  // Redeeming again for the same event re-keys that same account; it is listed once.
  const std::string firstKeys = registered;
  CredentialResponse again = runSync(wallet->requestCredentialsFromLot(event, "LOT-1", server, nullptr));
  ASSERT_TRUE(again.submissionOk);
  EXPECT_EQ(again.account, r.account);
  EXPECT_EQ(wallet->servers[0]->accounts->size(), 1u);
  EXPECT_NE(registered, firstKeys);
  EXPECT_EQ(r.account->publicKeysConcat(), registered);
  // The stored profile holds the new keys and reads back unlocked.
  auto reread = Wallet::fromYaml(wallet->toYaml());
  ASSERT_TRUE(reread && reread->decryptAccounts(test::units("pass-word-1")));
  reread->servers[0]->decryptAccountsUserId(test::units("pass-word-1"));
  auto stored = reread->accountForEvent(*reread->servers[0], "ev-1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->userId, "p-42");
  EXPECT_EQ(stored->publicKeysConcat(), registered);
  EXPECT_EQ(reread->servers[0]->accounts->size(), 1u);

  // Another device registers other keys: the check says false.
  registered = MyEcCrypt::concatPublicKeys(fake.ed.publicKey, fake.x.publicKey);
  EXPECT_EQ(runSync(r.account->checkUsersPubKeyOnServer(server)).matches, std::optional<bool>(false));
}

TEST_F(CredentialFlowTest, FailuresOfEachStep) {
  // Unknown lot code: the server's reason.
  CredentialResponse unknown = runSync(wallet->requestCredentialsFromLot(event, "LOT-2", server, nullptr));
  EXPECT_FALSE(unknown.lotOk);
  EXPECT_FALSE(unknown.account);
  EXPECT_EQ(ErrorMessage(unknown.lotResponse).displayText, "Unbekannter Loscode (Code: 202)");
  // A lot content without credential: "Unexpected error".
  lotContent = "participant_id: p-42";
  CredentialResponse noCredential =
      runSync(wallet->requestCredentialsFromLot(event, "LOT-1", server, nullptr));
  EXPECT_FALSE(noCredential.lotOk);
  EXPECT_EQ(noCredential.lotResponse.errorMessage(), "[ERROR]: Unexpected error");
  // A credential the server does not accept: the lot step is fine, the submission fails, and
  // an existing account of the event keeps its keys.
  auto existing = test::addEventAccount(*wallet, server, "ev-1", "p-42");
  const auto keysBefore = existing->publicKeysConcat();
  lotContent = "participant_id: p-42\ncredential: 0816";
  CredentialResponse wrong = runSync(wallet->requestCredentialsFromLot(event, "LOT-1", server, nullptr));
  EXPECT_TRUE(wrong.lotOk);
  EXPECT_FALSE(wrong.submissionOk);
  EXPECT_EQ(ErrorMessage(wrong.submissionResponse).displayText, "Falsche Zugangsdaten (Code: 204)");
  EXPECT_EQ(existing->publicKeysConcat(), keysBefore);
  EXPECT_EQ(server->accounts->size(), 1u);
  // Nothing is sent without a credential.
  const size_t sent = fake.requests().size();
  auto bareOwner = std::make_shared<Account>(Mode::event);  // its requests keep an owner
  Account& bare = *bareOwner;
  bare.createNewKeys();
  ServerResponse none = runSync(bare.submitIdToServer(server));
  EXPECT_EQ(none.errorMessage(), "[ERROR]: Credential may not be null");
  EXPECT_EQ(fake.requests().size(), sent);
  // No key check without a user id, nor when the server has no participant data.
  EXPECT_FALSE(runSync(bare.checkUsersPubKeyOnServer(server)).matches);
  EXPECT_EQ(fake.requests().size(), sent);
  registered.clear();
  EXPECT_FALSE(runSync(existing->checkUsersPubKeyOnServer(server)).matches);
}

}  // namespace
}  // namespace zelvor

namespace zelvor {
namespace {

class DepositTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wallet = test::newProfile("Anna", test::units("pass-word-1"));
    server = fake.server();
    wallet->addServer(server);
    event = std::make_shared<VotingEvent>("ev-9");
  }
  // A deposit reply whose code is encrypted for `forKey` by the depositor (the fake's keys).
  Value::Map reply(const PublicKey& forKey) const {
    return Value::Map{{"Message-Type", Value("lot-code")},
                      {"Lot-Code~", Value(fake.encryptFor(forKey, "DEP-CODE-1"))},
                      {"Original-Public-Key", Value(fake.publicKeysConcat())},
                      {"Original-Sender", Value("organiser@vote.test")},
                      {"Date", Value("2025-03-01T10:00:00")}};
  }
  FakeVotingServer fake;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<VotingEvent> event;
};

TEST_F(DepositTest, ACodeForTheOwnAccountDecrypts) {
  test::LogCapture log;
  auto deposit = runSync(
      LotCodeFromDeposit::fromMap(reply(*wallet->wallet->publicKeyX()), event, server, wallet->wallet));
  ASSERT_TRUE(deposit);
  EXPECT_EQ(deposit->lotCode, "DEP-CODE-1");
  EXPECT_EQ(deposit->eventId, "ev-9");
  EXPECT_FALSE(log.contains("DEP-CODE-1"));
  // Without Original-Sender the reply cannot be read at all.
  Value::Map noSender = reply(*wallet->wallet->publicKeyX());
  noSender.erase("Original-Sender");
  EXPECT_FALSE(runSync(LotCodeFromDeposit::fromMap(noSender, event, server, wallet->wallet)));
}

TEST_F(DepositTest, ACodeThatDoesNotDecryptIsRememberedOnceAlsoAfterAReload) {
  const auto other = *MyEcCrypt::createKeyPairX();
  auto deposit = runSync(LotCodeFromDeposit::fromMap(reply(other.publicKey), event, server, wallet->wallet));
  ASSERT_TRUE(deposit);
  EXPECT_FALSE(deposit->lotCode);
  EXPECT_FALSE(runSync(deposit->wrongCodeAlreadySaved()));
  runSync(deposit->setAsWrong(wallet, nullptr));
  runSync(deposit->setAsWrong(wallet, nullptr));
  ASSERT_EQ(server->accounts->size(), 1u);
  const auto& marker = server->accounts->front();
  EXPECT_EQ(marker->eventId, "ev-9");
  EXPECT_EQ(marker->mode, Mode::event);
  EXPECT_EQ(marker->dateC, deposit->date);
  EXPECT_TRUE(runSync(deposit->wrongCodeAlreadySaved()));

  // The stored profile keeps the marker's code under LOT_CODE~, after LOT_CODE_HASH.
  const std::string yaml = wallet->toYaml();
  const size_t hash = yaml.find("LOT_CODE_HASH");
  const size_t code = yaml.find("LOT_CODE~");
  ASSERT_NE(code, std::string::npos);
  EXPECT_LT(hash, code);
  auto reread = Wallet::fromYaml(yaml);
  ASSERT_TRUE(reread);
  auto again =
      runSync(LotCodeFromDeposit::fromMap(reply(other.publicKey), event, reread->servers[0], wallet->wallet));
  again->lotCodeEncrypted = deposit->lotCodeEncrypted;  // the same deposit
  EXPECT_TRUE(runSync(again->wrongCodeAlreadySaved()));
  runSync(again->setAsWrong(reread, nullptr));
  EXPECT_EQ(reread->servers[0]->accounts->size(), 1u);
}

}  // namespace
}  // namespace zelvor
