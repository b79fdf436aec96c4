// SPDX-License-Identifier: GPL-3.0-or-later
// Ballot receipts: the receipt file reads back byte for byte (texts with quotes, colons,
// trailing blanks, non-ASCII, CRLF), a receipt of a signed ballot and a signed reply verifies,
// one changed byte in the ballot, the reply or the key fails with a message naming what failed;
// the store keeps every receipt of a voting oldest first across a reopening; the export entry
// carries them only for the profile's key.
#include "objects/ballot_receipt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "async/async.h"
#include "controller/http_controller.h"
#include "controller/receipt_verifier.h"
#include "fake_platform.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/receipt_transfer.h"
#include "test_support.h"
#include "ui/voting/receipt_controller.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/kvstore/aes_kv_cipher.h"
#include "utils/kvstore/kv_store.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {
namespace {

namespace fs = std::filesystem;

// Serves as the ballot's addressee, the receipt's server URL and the store's lookup key, so an
// untampered receipt's ballot always names the receipt's own server; the test near the end of the
// verifier cases shows that any other URL fails with BallotAddress.
constexpr const char* kUrl = "https://127.0.0.1:8443";

// A ballot signed by a participant and the server's signed reply, as the wire carries them.
struct SignedExchange {
  // Each SignedExchange makes its own keys, so the tests call receipt() again and again on one
  // instance and compare results; the inequality check in the one-byte test only means something
  // if two untouched calls give equal receipts.
  KeyPairEd participant = *MyEcCrypt::createKeyPairEd();
  KeyPairEd server = *MyEcCrypt::createKeyPairEd();
  // Used only to build the combined public key the sender carries; the receipt keeps no reference
  // to it.
  KeyPairX participantX = *MyEcCrypt::createKeyPairX();

  // The optional comment lets the store test build a second, different ballot for the same voting,
  // for example "anders" in place of "gut".
  std::string ballot(const std::string& votingId, const std::string& comment = "gut") const {
    Value::Map option{{"id", Value("o1")}, {"vote", Value(int64_t{1})}, {"comment", Value(comment)}};
    Value::Map map{{"Message-Type", Value("ballot")},
                   {"Event-Id", Value("mv-2025")},
                   {"Voting-Id", Value(votingId)},
                   {"Votes", Value(Value::List{Value(option)})},
                   {"To", Value("127.0.0.1")}};
    // The sender carries its id, its signing pair, and its Ed and X public keys concatenated into
    // one key.
    RequestSender sender{std::string("p-17"), participant,
                         MyEcCrypt::concatPublicKeys(participant.publicKey, participantX.publicKey)};
    // Dereferenced without a check: a failed build would end the test here, not later in a
    // confusing comparison.
    return *HttpController::buildServerRequest(RequestServer{kUrl, server.publicKey}, sender, map);
  }

  // The type can be changed so a correctly signed rejection notice can be tried as a receipt.
  std::string reply(const std::string& votingId, const std::string& type = "ballot-receipt") const {
    // The YAML is trimmed before signing, so the signature covers exactly the text that follows
    // the signature line.
    const std::string text =
        SUtils::trim(YamlWriter::write(Value::Map{{"Message-Type", Value(type)},
                                                  {"Event-Id", Value("mv-2025")},
                                                  {"Voting-Id", Value(votingId)},
                                                  {"Date", Value("2026-12-17T04:00:00+01:00")}}));
    // The signature line comes first and the signed text follows; unsignedPart below relies on
    // this layout when it strips the first line.
    return "Signature: '" + *MyEcCrypt::createSignatureString(text, server) + "'\n" + text;
  }

  // Fields in order: ballot, reply, server URL, server key as Base64 of its raw bytes, event id,
  // voting id and the receipt's own date.
  BallotReceipt receipt(const std::string& votingId = "mv25-sonntag") const {
    return BallotReceipt{ballot(votingId),
                         reply(votingId),
                         kUrl,
                         crypto::base64Encode(server.publicKey.bytes),
                         "mv-2025",
                         votingId,
                         "2026-12-17T04:00:01+01:00"};
  }
};

TEST(BallotReceiptFile, TextsReadBackByteForByte) {
  const std::string texts[] = {
      "Signature: 'abc=='\nMessage-Type: ballot\nComment: \"zitiert\" und 'einfach'",
      "a: b: c\n- d\n# kein Kommentar\n",
      "trailing blanks   \nand tabs\t\n  leading\n",
      "Umlaute äöü ß, Anführung „so“ und ✓ 🗳",
      "Zeile eins\r\nZeile zwei\r\n",
      "\r\nnur CR\rende",
      "ends with colon:",
      "   ",
      "|\n>\n---\n...",
      "- 17\n  true\n null",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Every field gets awkward text: the reply is the ballot plus "x" so the two differ, the URL
    // has a query and fragment, and the event and voting ids look like a YAML mapping and a
    // comment.
    BallotReceipt r{text, text + "x", "https://h/pfad?q=1#f", "AAAA", "e: 1", "v #2", "2026-12-17"};
    std::string error;
    const auto back = BallotReceipt::fromFileText(r.toFileText(), &error);
    // On failure the file text is printed as well, to show how the writer quoted the field.
    ASSERT_TRUE(back) << error << "\n" << r.toFileText();
    EXPECT_EQ(*back, r);
    // The store's map form is the same.
    EXPECT_EQ(BallotReceipt::fromMap(r.toMap()), r);
  }
}

// Each case pairs a refused text with a word its error message must contain; a version of 2 or a
// quoted version is refused alike.
TEST(BallotReceiptFile, ForeignOrIncompleteFilesAreRefused) {
  const SignedExchange x;
  // A real file cut off just before its Ballot key, so the header passes and the missing field is
  // what gets reported.
  const std::string good = x.receipt().toFileText();
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {"", "keine YAML-Zuordnung"},
      {"WALLET: x\n", "Version"},
      {"Zelvor-Ballot-Receipt: 2\nBallot: x\n", "Version"},
      {"Zelvor-Ballot-Receipt: '1'\n", "Version"},
      {good.substr(0, good.find("Ballot:")), "Ballot"},
      {"[unclosed\n", "kein YAML-Text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(BallotReceipt::fromFileText(c.text, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

// A good receipt gives kVerified both as built and after a round trip through its file text.
TEST(ReceiptVerifierTest, AKeptExchangeVerifiesAndSurvivesTheFile) {
  const SignedExchange x;
  const auto result = ReceiptVerifier::verify(x.receipt());
  EXPECT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.message, ReceiptVerifier::kVerified);
  const auto back = BallotReceipt::fromFileText(x.receipt().toFileText());
  ASSERT_TRUE(back);
  EXPECT_TRUE(ReceiptVerifier::verify(*back).ok());
}

// Flips one byte of the field's text at the position a search finds (or the middle).
std::string flipped(std::string text, const std::string& at) {
  // An empty search text picks the middle: a text of 10 bytes flips byte 5.
  size_t pos = at.empty() ? text.size() / 2 : text.find(at);
  EXPECT_NE(pos, std::string::npos) << at;
  // A text that is not found comes back unchanged, and the ASSERT_NE in the caller also stops that
  // case.
  if (pos == std::string::npos) return text;
  // XOR with 1 flips the lowest bit: "vote: 1" becomes "wote: 1", and "sonntag" becomes "ronntag".
  text[pos] = static_cast<char>(text[pos] ^ 0x01);
  return text;
}

// The cases show the order of checks: a changed voting inside the ballot is caught by the ballot
// signature, a changed voting in the receipt's own field is a ReplyMismatch, and a changed voting
// in the reply is caught by the reply signature.
TEST(ReceiptVerifierTest, OneChangedByteNamesWhatFailed) {
  using F = ReceiptVerifier::Failure;
  const SignedExchange x;
  const struct {
    const char* name;
    std::function<void(BallotReceipt&)> tamper;
    F failure;
    const char* message;
  } cases[] = {
      {"a vote in the ballot", [](BallotReceipt& r) { r.ballotText = flipped(r.ballotText, "vote: 1"); },
       F::BallotSignature, ReceiptVerifier::kBallotSignatureInvalid},
      {"the ballot's signature",
       [](BallotReceipt& r) { r.ballotText[20] = r.ballotText[20] == 'A' ? 'B' : 'A'; }, F::BallotSignature,
       ReceiptVerifier::kBallotSignatureInvalid},
      {"the ballot's voting", [](BallotReceipt& r) { r.ballotText = flipped(r.ballotText, "sonntag"); },
       F::BallotSignature, ReceiptVerifier::kBallotSignatureInvalid},
      {"the receipt's voting", [](BallotReceipt& r) { r.votingId = flipped(r.votingId, "sonntag"); },
       F::ReplyMismatch, ReceiptVerifier::kReplyMismatch},
      {"the reply's voting", [](BallotReceipt& r) { r.replyText = flipped(r.replyText, "sonntag"); },
       F::ReplySignature, ReceiptVerifier::kReplySignatureInvalid},
      {"the reply's signature",
       [](BallotReceipt& r) { r.replyText[20] = r.replyText[20] == 'A' ? 'B' : 'A'; }, F::ReplySignature,
       ReceiptVerifier::kReplySignatureInvalid},
      {"the server key",
       [](BallotReceipt& r) {
         // The key is decoded, one bit of byte 5 is flipped and the key is encoded again, so it
         // keeps its length and stays valid Base64 and only the signature check can notice.
         Bytes key = *crypto::base64Decode(r.serverKey);
         key[5] ^= 0x01;
         r.serverKey = crypto::base64Encode(key);
       },
       F::ReplySignature, ReceiptVerifier::kReplySignatureInvalid},
      {"the server key's length", [](BallotReceipt& r) { r.serverKey += "AAAA"; }, F::ServerKey,
       ReceiptVerifier::kKeyInvalid},
      {"the server key's Base64", [](BallotReceipt& r) { r.serverKey[3] = '*'; }, F::ServerKey,
       ReceiptVerifier::kKeyInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BallotReceipt r = x.receipt();
    c.tamper(r);
    // Makes sure the tamper really changed something, so an unchanged receipt cannot pass as a
    // detected failure.
    ASSERT_NE(r, x.receipt());
    // Through the file, as a participant's copy would be checked.
    const auto back = BallotReceipt::fromFileText(r.toFileText());
    ASSERT_TRUE(back);
    const auto result = ReceiptVerifier::verify(*back);
    EXPECT_EQ(result.failure, c.failure) << result.message;
    EXPECT_EQ(result.message, c.message);
  }
}

// Here the change is made in the saved file instead of the struct, so the reader's unquoting must
// keep the changed byte where the verifier sees it.
TEST(ReceiptVerifierTest, OneChangedByteInTheFileNamesWhatFailed) {
  using F = ReceiptVerifier::Failure;
  const SignedExchange x;
  const BallotReceipt good = x.receipt();
  const std::string file = good.toFileText();
  // Each target is a text that occurs once in the file, inside the field it names; its first
  // byte is changed to another Base64 letter or digit.
  const struct {
    const char* field;
    std::string target;
    F failure;
  } cases[] = {
      {"Ballot", "vote: 1", F::BallotSignature},
      {"Ballot", good.ballotText.substr(12, 8), F::BallotSignature},
      {"Reply", good.replyText.substr(12, 8), F::ReplySignature},
      {"Server-Public-Key", good.serverKey.substr(8, 8), F::ReplySignature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " at " + c.target);
    const size_t at = file.find(c.target);
    ASSERT_NE(at, std::string::npos);
    // A second match would leave it unclear which field was changed, so the target must appear
    // only once.
    ASSERT_EQ(file.find(c.target, at + 1), std::string::npos);
    std::string changed = file;
    // A '7' becomes '8' and any other byte becomes '7', so the byte always changes.
    changed[at] = changed[at] == '7' ? '8' : '7';
    const auto back = BallotReceipt::fromFileText(changed);
    ASSERT_TRUE(back);
    const auto result = ReceiptVerifier::verify(*back);
    EXPECT_EQ(result.failure, c.failure) << result.message;
    EXPECT_FALSE(result.ok());
  }
}

// Under yes-no and consensus scales -100 gets the same word, a missing vote has its own words, and
// a voting of unknown type, shown by the empty type, shows the raw number.
TEST(ReceiptWords, ValuesInTheBallotPagesWords) {
  const struct {
    const char* type;
    std::optional<int64_t> vote;
    const char* words;
  } cases[] = {
      {"yes-no-rating", 1, "Ja"},
      {"yes-no-rating", 0, "Nein"},
      {"yes-no-rating", -100, "Enthaltung"},
      {"yes-no-rating", std::nullopt, "keine Angabe"},
      {"consensus-10", 7, "Widerstand 7"},
      {"consensus-3", 0, "Widerstand 0"},
      {"consensus-5", -100, "Enthaltung"},
      {"single-choice", 1, "gewählt"},
      {"single-choice", std::nullopt, "nicht gewählt"},
      {"multiple-choice-2", 0, "nicht gewählt"},
      {"multiple-choice-all", 1, "gewählt"},
      // a voting not known here: the value as sent, no guessed scale
      {"", 1, "1"},
      {"", -100, "-100"},
      {"", std::nullopt, "keine Angabe"},
  };
  // 999 appears in the failure message only for a missing vote.
  for (const auto& c : cases)
    EXPECT_EQ(ReceiptController::valueInWords(c.type, c.vote), c.words)
        << c.type << " " << c.vote.value_or(999);
}

// Every message here is correctly signed but belongs to another voting or is another message type,
// so a valid signature alone does not make a receipt.
TEST(ReceiptVerifierTest, ARightlySignedReplyToSomethingElseIsNoReceipt) {
  using F = ReceiptVerifier::Failure;
  const SignedExchange x;
  const struct {
    const char* name;
    std::string ballot;
    std::string reply;
  } cases[] = {
      {"a reply for another voting", x.ballot("mv25-sonntag"), x.reply("mv25-beitrag")},
      {"a rejection notice", x.ballot("mv25-sonntag"), x.reply("mv25-sonntag", "rejection-notice")},
      {"a ballot for another voting", x.ballot("mv25-beitrag"), x.reply("mv25-sonntag")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BallotReceipt r = x.receipt();
    r.ballotText = c.ballot;
    r.replyText = c.reply;
    EXPECT_EQ(ReceiptVerifier::verify(r).failure, F::ReplyMismatch);
  }
  // Another server's key: the reply's signature does not hold for it.
  BallotReceipt foreign = x.receipt();
  // The participant's key has a valid length and valid Base64, so it passes the key check and
  // fails only when the reply's signature is checked against it.
  foreign.serverKey = crypto::base64Encode(x.participant.publicKey.bytes);
  EXPECT_EQ(ReceiptVerifier::verify(foreign).failure, F::ReplySignature);
}

// The text after the signature line of a signed message.
std::string unsignedPart(const std::string& signedText) {
  // With no newline, find gives npos, and npos + 1 wraps to 0, so the whole text is returned.
  return signedText.substr(signedText.find('\n') + 1);
}

TEST(ReceiptVerifierTest, TheBallotMustBeSignedAndAddressedToTheReceiptsServer) {
  using F = ReceiptVerifier::Failure;
  const SignedExchange x;
  const struct {
    const char* name;
    std::function<void(BallotReceipt&)> tamper;
    F failure;
  } cases[] = {
      // Without its signature a ballot's votes could be anything.
      {"the signature line dropped, a vote changed",
       [](BallotReceipt& r) { r.ballotText = flipped(unsignedPart(r.ballotText), "vote: 1"); },
       F::BallotSignature},
      {"another first line in place of the signature",
       [](BallotReceipt& r) { r.ballotText = "Z: z\n" + flipped(unsignedPart(r.ballotText), "vote: 1"); },
       F::BallotSignature},
      {"no Public-Key",
       [](BallotReceipt& r) {
         // Cuts the ballot at its Public-Key line, dropping that line and everything after it.
         const size_t at = r.ballotText.find("\nPublic-Key:");
         r.ballotText = r.ballotText.substr(0, at);
       },
       F::BallotSignature},
      {"the receipt names another server",
       [](BallotReceipt& r) { r.serverUrl = "https://votes.example:8443"; }, F::BallotAddress},
      {"the receipt's server address does not parse", [](BallotReceipt& r) { r.serverUrl = "kein Server"; },
       F::BallotAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BallotReceipt r = x.receipt();
    c.tamper(r);
    const auto result = ReceiptVerifier::verify(r);
    EXPECT_EQ(result.failure, c.failure) << result.message;
    EXPECT_FALSE(result.ok());
  }
  // The untampered receipt gives None, so each failure above comes from its own tamper.
  EXPECT_EQ(ReceiptVerifier::verify(x.receipt()).failure, F::None);
}

// Voting-Id must be present and match; Event-Id may be missing, but if it is given it must match;
// the type must be ballot-receipt.
TEST(ReceiptVerifierTest, OnlyAReplyNamingTheVotingConfirmsIt) {
  const struct {
    const char* name;
    Value::Map reply;
    bool confirms;
  } cases[] = {
      {"names event and voting",
       {{"Message-Type", Value("ballot-receipt")}, {"Event-Id", Value("e")}, {"Voting-Id", Value("v")}},
       true},
      {"names the voting only", {{"Message-Type", Value("ballot-receipt")}, {"Voting-Id", Value("v")}}, true},
      {"names no voting", {{"Message-Type", Value("ballot-receipt")}}, false},
      {"names another event",
       {{"Message-Type", Value("ballot-receipt")}, {"Event-Id", Value("x")}, {"Voting-Id", Value("v")}},
       false},
      {"a failure notice", {{"Message-Type", Value("failure-notice")}, {"Voting-Id", Value("v")}}, false},
      {"no type", {{"Voting-Id", Value("v")}}, false},
  };
  // The event "e" and voting "v" are what every case's reply is checked against.
  for (const auto& c : cases) EXPECT_EQ(ReceiptVerifier::confirms(c.reply, "e", "v"), c.confirms) << c.name;
}

// The same name, folder and key open the same encrypted file again, which the reopening test
// relies on.
std::shared_ptr<KvStore> openBox(const test::TempDir& dir, const SecureBytes& key) {
  return KvStore::open("userBox-receipts", dir.path(), AesKvCipher::create(key));
}

// first and other differ only in their voting; second differs from first in its comment and date,
// so three distinct receipts are stored.
TEST(ReceiptStoreTest, EveryReceiptOfAVotingIsKeptOldestFirstAcrossAReopening) {
  test::TempDir dir;
  const SecureBytes key(32, 7);
  const SignedExchange x;
  BallotReceipt first = x.receipt();
  BallotReceipt second = first;
  second.ballotText = x.ballot("mv25-sonntag", "anders");
  second.date = "2026-12-17T04:10:00+01:00";
  const BallotReceipt other = x.receipt("mv25-beitrag");
  {
    ReceiptStore store(openBox(dir, key));
    EXPECT_TRUE(store.forVoting(kUrl, "mv-2025", "mv25-sonntag").empty());
    ASSERT_TRUE(store.add(first));
    ASSERT_TRUE(store.add(other));
    ASSERT_TRUE(store.add(second));
    // Adding first again leaves the count unchanged: 2 for mv25-sonntag and 3 in all.
    ASSERT_TRUE(store.add(first));  // the same exchange again is kept once
    openBox(dir, key)->close();
  }
  auto box = openBox(dir, key);
  ASSERT_TRUE(box);
  ReceiptStore store(box);
  // Lookups go by server URL, event and voting, so the same event and voting under another URL
  // finds nothing.
  const auto kept = store.forVoting(kUrl, "mv-2025", "mv25-sonntag");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], first);
  EXPECT_EQ(kept[1], second);
  EXPECT_EQ(store.all().size(), 3u);
  EXPECT_TRUE(store.forVoting("https://other", "mv-2025", "mv25-sonntag").empty());
  // The texts are encrypted in the file: no ballot words in the clear.
  std::ifstream file(box->path(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Reads the raw file bytes to show that the voting id does not appear in plain text.
  EXPECT_EQ(bytes.find("mv25-sonntag"), std::string::npos);
  box->close();
}

TEST(ReceiptTransferTest, TheExportEntryCarriesTheReceiptsForTheProfilesKeyOnly) {
  const SignedExchange x;
  const SecureBytes key(32, 9);
  const std::vector<BallotReceipt> receipts{x.receipt(), x.receipt("mv25-beitrag")};
  // An empty list gives no entry at all instead of an empty one.
  EXPECT_FALSE(ReceiptTransfer::exportEntry({}, key));
  const auto entry = ReceiptTransfer::exportEntry(receipts, key);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->find("mv25"), std::string::npos);  // encrypted
  // The entry is embedded in a minimal export text to show it can be found among other sections.
  const std::string exported = "WALLET:\n  NAME: Anna\nSERVER:\n" + *entry;
  const auto back = ReceiptTransfer::importEntry(exported, key);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, receipts);
  // An older export has no entry: nothing to import, no failure.
  const auto none = ReceiptTransfer::importEntry("WALLET:\n  NAME: Anna\n", key);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Another key cannot read them.
  std::string error;
  // A key with different bytes fails with an error that mentions the key, not with an empty list.
  EXPECT_FALSE(ReceiptTransfer::importEntry(exported, SecureBytes(32, 8), &error));
  EXPECT_NE(error.find("key"), std::string::npos) << error;
}

TEST(ReceiptExport, TheSavedFileIsTheReceiptAndVerifies) {
  fakes::FakePlatform platform;
  test::TempDir dir;
  const SignedExchange x;
  const fs::path path = dir.path() / "beleg.txt";
  // The fake save dialog returns this path, so exportReceipt writes to the test's temporary
  // folder.
  platform.files->saveResult = path.string();
  auto page = std::make_shared<ReceiptController>();
  page->shown.push_back({x.receipt(), ReceiptVerifier::verify(x.receipt()), "", {}, ""});
  // Index 1 is past the single shown receipt, so the export fails without writing a file.
  EXPECT_FALSE(runSync(page->exportReceipt(1)));
  ASSERT_TRUE(runSync(page->exportReceipt(0)));
  EXPECT_TRUE(platform.files->saveSuggestedName.starts_with("Zelvor-Beleg-mv25-sonntag-"))
      << platform.files->saveSuggestedName;
  std::ifstream file(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The file must match toFileText byte for byte, which is why it can be read back and verified.
  EXPECT_EQ(written, x.receipt().toFileText());
  const auto back = BallotReceipt::fromFileText(written);
  ASSERT_TRUE(back);
  EXPECT_TRUE(ReceiptVerifier::verify(*back).ok());
}

}  // namespace
}  // namespace zelvor
