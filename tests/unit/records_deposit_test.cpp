// SPDX-License-Identifier: GPL-3.0-or-later
// Deposited lot codes: reading the reply, the depositor's keys, decryption.
#include <gtest/gtest.h>

#include "objects/lot_code_from_deposit.h"
#include "test_support.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor {
namespace {

constexpr const char* kCode = "QWERT-ASDFG-98765";

// Each Parties value makes three new key pairs, so two instances share no keys: own is the
// reader's exchange pair, and depositorEd and depositorX are the depositor's signing and exchange
// pairs.
struct Parties {
  KeyPairX own = *MyEcCrypt::createKeyPairX();
  KeyPairEd depositorEd = *MyEcCrypt::createKeyPairEd();
  KeyPairX depositorX = *MyEcCrypt::createKeyPairX();
  // Joins the depositor's two public keys into the one text that a reply carries under
  // Original-Public-Key, which createPublicKeysFromConcat later splits again.
  std::string depositorConcat() const {
    return MyEcCrypt::concatPublicKeys(depositorEd.publicKey, depositorX.publicKey);
  }
  // Encrypts with the depositor's exchange pair for the reader's public key, so only p.own can
  // decrypt it; a failed encryption records a test failure and yields an empty text, so the test
  // still runs.
  std::string encrypted(std::string_view code) const {
    auto cipher = MyAesCrypt::encryptMessage(depositorX, code, own.publicKey);
    EXPECT_TRUE(cipher.ok()) << cipher.error();
    return cipher.ok() ? *cipher : std::string();
  }
};

// Cipher and keys are wrapped in single quotes so the YAML reader keeps them as plain text; extra
// is appended after the Date line.
Value::Map reply(const std::string& cipher, const std::string& keys, const char* extra = "") {
  return YamlConverter::toMap("Original-Sender: organiser\nFrom: server\nLot-Code~: '" + cipher +
                              "'\nOriginal-Public-Key: '" + keys + "'\nDate: 2024-05-01T12:00:00\n" + extra);
}

TEST(RecordsLotCodeFromDeposit, DecryptsADepositedCodeWithoutLoggingIt) {
  Parties p;
  // Captures every log line written while the reply is read and decrypted, so the last check can
  // show that the plain code never reached the log.
  test::LogCapture log;
  auto deposit =
      LotCodeFromDeposit::readReply(reply(p.encrypted(kCode), p.depositorConcat()), "ev-1", nullptr);
  ASSERT_TRUE(deposit);
  EXPECT_EQ(deposit->eventId, "ev-1");
  EXPECT_EQ(deposit->date.year(), 2024);
  EXPECT_EQ(deposit->date.month(), 5);
  // The keys have to be split before decrypting: the next test shows that without publicKeyX
  // decryption fails.
  ASSERT_TRUE(deposit->createPublicKeysFromConcat());
  EXPECT_EQ(deposit->publicKeyEd->bytes, p.depositorEd.publicKey.bytes);
  EXPECT_EQ(deposit->publicKeyX->bytes, p.depositorX.publicKey.bytes);
  // A falsy result means success; the later tests show a truthy one on each failure, with lotCode
  // left empty.
  EXPECT_FALSE(deposit->decryptLotCodeWith(p.own));
  EXPECT_EQ(deposit->lotCode, kCode);
  EXPECT_FALSE(log.contains(kCode));
}

TEST(RecordsLotCodeFromDeposit, CasesWithoutALotCode) {
  Parties p;
  Parties stranger;
  const std::string cipher = p.encrypted(kCode);
  // Keys that do not give 64 bytes give no keys, hence no code.
  for (const std::string& keys :
       {std::string("AAAA"), std::string("not base64!"), p.depositorConcat() + "AAAA"}) {
    // Each reply still reads, since the keys are only checked when split: "AAAA" decodes to 3
    // bytes, "not base64!" does not decode at all, and the last text decodes to 3 bytes beyond 64.
    auto deposit = LotCodeFromDeposit::readReply(reply(cipher, keys), "e", nullptr);
    ASSERT_TRUE(deposit);
    EXPECT_FALSE(deposit->createPublicKeysFromConcat()) << keys;
    EXPECT_FALSE(deposit->publicKeyX);
    EXPECT_TRUE(deposit->decryptLotCodeWith(p.own));
    EXPECT_FALSE(deposit->lotCode);
  }
  // A code encrypted for someone else does not decrypt.
  test::LogCapture log;
  auto deposit = LotCodeFromDeposit::readReply(reply(cipher, p.depositorConcat()), "e", nullptr);
  ASSERT_TRUE(deposit && deposit->createPublicKeysFromConcat());
  // stranger.own holds a different private key, so decryption fails; the log is checked here too,
  // because the failure path must not print the code either.
  EXPECT_TRUE(deposit->decryptLotCodeWith(stranger.own));
  EXPECT_FALSE(deposit->lotCode);
  EXPECT_FALSE(log.contains(kCode));
  // Garbage in place of the cipher text.
  auto garbage = LotCodeFromDeposit::readReply(reply("xyz", p.depositorConcat()), "e", nullptr);
  ASSERT_TRUE(garbage && garbage->createPublicKeysFromConcat());
  // Text that is no valid cipher text gives a failure and no code, not a garbled one.
  EXPECT_TRUE(garbage->decryptLotCodeWith(p.own));
  EXPECT_FALSE(garbage->lotCode);
}

TEST(RecordsLotCodeFromDeposit, ReplyReading) {
  // Without Original-Sender (or with one that is no text) the deposit cannot be read.
  for (const char* yaml : {"Lot-Code~: abc", "Original-Sender: [a]", "Original-Sender: x\nLot-Code~: [a]",
                           "Original-Sender: x\nFrom: {a: 1}"}) {
    SCOPED_TRACE(yaml);
    // Each text lacks Original-Sender, or gives a list or map where a text is needed, and
    // readReply then returns nothing.
    EXPECT_FALSE(LotCodeFromDeposit::readReply(YamlConverter::toMap(yaml), "e", nullptr));
  }
  // Only the sender: no code, no keys, the time of reading as date.
  const DateTime before = DateTime::now();
  auto bare = LotCodeFromDeposit::readReply(YamlConverter::toMap("Original-Sender: x\nDate: not a date"), "e",
                                            nullptr);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->lotCodeEncrypted);
  EXPECT_FALSE(bare->depositorPublicKeys);
  EXPECT_GE(bare->date, before);
  // Without Original-Public-Key there is nothing to split, so no keys come out.
  EXPECT_FALSE(bare->createPublicKeysFromConcat());
}

}  // namespace
}  // namespace zelvor
