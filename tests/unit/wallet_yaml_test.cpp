// SPDX-License-Identifier: GPL-3.0-or-later
// The stored text of a profile: its exact form, round trips, and what unreadable input does.
#include <gtest/gtest.h>

#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/s_utils.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::units;

// Builds the fixed profile, compares its written text with the fixture file byte for byte, then
// reads the fixture back and checks that writing it again gives the same bytes and that each field
// parsed as expected. Any change to fixedProfile or to the written format needs the fixture file
// changed in step.
TEST(WalletYamlTest, StoredTextOfAProfileWithOneServerAndOneEventAccountIsExact) {
  const std::string expected = test::readFile(test::fixturePath("profile_one_server.yaml"));
  // readFile gives an empty string when the fixture cannot be opened, so this stops the test
  // before it compares against nothing.
  ASSERT_FALSE(expected.empty());
  auto w = test::fixedProfile();
  EXPECT_EQ(w->toYaml(), expected);

  // Reading it back and writing it again gives the same bytes.
  auto back = Wallet::fromYaml(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toYaml(), expected);
  ASSERT_EQ(back->servers.size(), 1u);
  const auto& s = *back->servers[0];
  EXPECT_EQ(s.serverUrl, "https://vote.example.org:8443/api");
  // name() gives only the host of the URL, without scheme, port or path.
  EXPECT_EQ(s.name(), "vote.example.org");
  EXPECT_EQ(s.shortCode, "ZV1");
  // fixedProfile sets no description, so it reads back as an empty string.
  EXPECT_EQ(s.description, "");
  // fixedProfile never assigns these keys. They are present only because reading the stored text
  // filled them from the stored key string.
  ASSERT_TRUE(s.publicKeyEd && s.publicKeyX);
  EXPECT_EQ(s.publicKeyEd->bytes[0], 0);
  EXPECT_EQ(s.publicKeyX->bytes[0], 32);
  ASSERT_EQ(s.accounts->size(), 1u);
  const Account& a = *(*s.accounts)[0];
  EXPECT_EQ(a.mode, Mode::event);
  EXPECT_EQ(a.eventId, "17");
  EXPECT_EQ(a.votings, std::vector<std::string>{"3"});
  // The fixture account holds only the wrapped userIdEnc, so after reading, the plain userId stays
  // absent.
  EXPECT_FALSE(a.userId);
  // The lot code can only be compared: the stored text carries a LOT_CODE_HASH line, not the plain
  // code.
  EXPECT_TRUE(a.compareLotCode("ABC-123"));
  // The fractional part of the second, here 500000 microseconds, must survive the round trip.
  EXPECT_EQ(a.dateC, test::at(2024, 3, 6, 9, 0, 0, 500000));
  EXPECT_EQ(back->wallet->mode, Mode::wallet);
  EXPECT_EQ(back->wallet->dateC, test::at(2024, 3, 5, 14, 7, 0, 123456));
  EXPECT_FALSE(back->wallet->userId);
}

// Removes the servers and blanks the name and user id to check how empty values are written. NAME
// gets no value after its colon, and SERVER is the last line with nothing under it.
TEST(WalletYamlTest, ProfileWithoutServersHasAnEmptyServerKey) {
  auto w = test::fixedProfile();
  w->servers.clear();
  w->wallet->name = "";
  w->wallet->userId = std::nullopt;
  const std::string text = w->toYaml();
  EXPECT_NE(text.find("\n  NAME:\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("  MODE: Mode.wallet\nSERVER:\n")) << text;
  // An empty SERVER key must read back as no servers, not as a failed read.
  auto back = Wallet::fromYaml(text);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->servers.empty());
  EXPECT_EQ(back->wallet->name, "");
  EXPECT_FALSE(back->wallet->userId);
}

// Each name, if written unquoted, could be read back as another YAML type (number, boolean, null,
// infinity), as a list or map, or as a comment. Others would lose escapes, tabs, newlines or
// non-ASCII letters.
TEST(WalletYamlTest, ProfileNamesAndUserIdsReadBackUnchanged) {
  const std::vector<std::string> names = {
      "0o17",       "123",    "true",   "a: b", "say \"hi\"", "back\\slash", "Anna Maier", "",
      "0x1F",       ".inf",   "-.INF",  ".nan", "NaN",        "1e5",         "null",       "~",
      "False",      "- dash", "#hash",  "x:",   "'q",         " pad ",       "Ä Ö ü ß €",  "tab\there",
      "two\nlines", "end\n",  "[1, 2]", "{a}",  "@home",      "50%",         "a #b"};
  for (const auto& name : names) {
    auto w = test::fixedProfile();
    w->wallet->name = name;
    // Only the empty name gets no user id, so that case also covers an absent userId.
    w->wallet->userId = name.empty() ? std::nullopt : std::optional<std::string>(name);
    auto back = Wallet::fromYaml(w->toYaml());
    ASSERT_TRUE(back) << name;
    // Texts are trimmed when read; a name is written as it is.
    const std::string expected = SUtils::trim(name);
    EXPECT_EQ(back->wallet->name, expected) << name;
    if (expected.empty())
      EXPECT_FALSE(back->wallet->userId) << name;
    else
      EXPECT_EQ(back->wallet->userId, expected) << name;
    // Checks that no odd name spilled into the rest of the text and cost the server list.
    EXPECT_EQ(back->servers.size(), 1u) << name;
  }
}

TEST(WalletYamlTest, RoundTripWithRealKeysUnlocksEveryAccount) {
  // Real keys are made and wrapped with this password, so the round trip covers actual unwrapping
  // and not just text.
  const auto pwd = units("Sommer-2024!");
  auto w = test::newProfile("Anna", pwd);
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  auto a1 = test::addEventAccount(*w, server, "17", "participant-4711");
  auto a2 = test::addEventAccount(*w, server, "18", "participant-4712");
  a1->setLotCode("Lot-Secret-1");
  // Recording voting "3" before writing makes the round trip cover the votings list too.
  a1->saveVoted("3");

  const std::string text = w->toYaml();
  auto back = Wallet::fromYaml(text);
  ASSERT_TRUE(back);
  // A freshly read profile is locked: it has no password bytes, no unwrapped own keys and no
  // wallet id.
  EXPECT_FALSE(back->pwdBytes);
  EXPECT_FALSE(back->wallet->keyPairX);
  EXPECT_FALSE(back->walletId());
  // decryptAccounts both unwraps the keys and keeps the password, as the next two checks show.
  ASSERT_TRUE(back->decryptAccounts(pwd));
  ASSERT_TRUE(back->pwdBytes);
  EXPECT_EQ(*back->pwdBytes, pwd);
  // Equal ids, private keys and password hash show that the same key material came back, not newly
  // made keys.
  EXPECT_EQ(back->walletId(), w->walletId());
  EXPECT_EQ(back->wallet->keyPairX->privateKey, w->wallet->keyPairX->privateKey);
  EXPECT_EQ(back->wallet->keyPairEd->privateKey, w->wallet->keyPairEd->privateKey);
  EXPECT_EQ(back->wallet->publicKeysConcat(), w->wallet->publicKeysConcat());
  EXPECT_EQ(back->pwdForStringsHashed(), w->pwdForStringsHashed());
  ASSERT_EQ(back->servers.size(), 1u);
  ASSERT_EQ(back->servers[0]->accounts->size(), 2u);
  const auto& b1 = (*back->servers[0]->accounts)[0];
  const auto& b2 = (*back->servers[0]->accounts)[1];
  // The account order is kept: the first stored account matches a1, the second a2.
  EXPECT_EQ(b1->publicKeysConcat(), a1->publicKeysConcat());
  EXPECT_EQ(b2->publicKeysConcat(), a2->publicKeysConcat());
  // The plain user id of a server account is never stored: absent until decryptUserId.
  EXPECT_FALSE(b1->userId);
  // The user id is unwrapped by its own call, with the password passed again, and is not unwrapped
  // by decryptAccounts.
  EXPECT_TRUE(b1->decryptUserId(pwd));
  EXPECT_EQ(b1->userId, "participant-4711");
  // The vote saved before writing is still reported after reading.
  EXPECT_TRUE(b1->isVoted("3"));
  EXPECT_TRUE(b1->compareLotCode("Lot-Secret-1"));
  EXPECT_FALSE(b1->lotCode);  // the plain code stays in memory only
  // Unchanged profile, same text (wrapped values are not re-wrapped on save).
  EXPECT_EQ(back->toYaml(), text);
}

TEST(WalletYamlTest, WrongPasswordLeavesTheProfileLockedAndUnchanged) {
  const auto pwd = units("richtig");
  auto w = test::newProfile("Anna", pwd);
  const std::string text = w->toYaml();
  auto back = Wallet::fromYaml(text);
  ASSERT_TRUE(back);
  test::LogCapture log;
  // The wrong passwords differ from the right one only in wording, case, a trailing space or by
  // being empty. Each attempt must leave the profile as locked as before, so later attempts start
  // from the same state.
  for (const char* wrong : {"falsch", "Richtig", "", "richtig "}) {
    EXPECT_FALSE(back->decryptAccounts(units(wrong))) << wrong;
    EXPECT_FALSE(back->pwdBytes) << wrong;
    EXPECT_FALSE(back->wallet->keyPairX) << wrong;
    EXPECT_FALSE(back->wallet->keyPairEd) << wrong;
  }
  // A wrong password shows up in the log as a MAC mismatch of the wrapped keys.
  EXPECT_TRUE(log.contains("SecretBox has wrong message authentication code (MAC)"));
  // The failed attempts change nothing that gets written.
  EXPECT_EQ(back->toYaml(), text);
  // The right password still unlocks after four failures.
  EXPECT_TRUE(back->decryptAccounts(pwd));
}

TEST(WalletYamlTest, EventAccountThatFailsToUnlockDoesNotFailTheProfile) {
  const auto pwd = units("pw-1");
  auto w = test::newProfile("Anna", pwd);
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  auto a = test::addEventAccount(*w, server, "17", "u1");
  // An account wrapped with another password (damaged profile).
  auto other = test::addEventAccount(*w, server, "18", "u2");
  // Rewraps the second account's keys after addAccount, so the profile holds one account wrapped
  // with a password other than the profile's.
  other->encryptKeys(units("other"));
  auto back = Wallet::fromYaml(w->toYaml());
  ASSERT_TRUE(back);
  // The profile unlocks even though one of its accounts does not.
  EXPECT_TRUE(back->decryptAccounts(pwd));
  EXPECT_TRUE((*back->servers[0]->accounts)[0]->keyPairEd);
  EXPECT_FALSE((*back->servers[0]->accounts)[1]->keyPairEd);
  // The account stays valid without unwrapped keys, because its wrapped keys are kept.
  EXPECT_TRUE((*back->servers[0]->accounts)[1]->isValidAccount());  // wrapped keys still there
}

// A stored text with three servers, where the second one carries the given bad line in place
// of one of its lines.
std::string threeServers(const std::string& replaceWhat, const std::string& replaceWith) {
  const std::string one = test::readFile(test::fixturePath("profile_one_server.yaml"));
  // Splits the fixture at its only server item. head is everything before it; entry runs to the
  // end of the text and so holds the server with its indented account.
  const std::string head = one.substr(0, one.find("  - URL:"));
  std::string entry = one.substr(one.find("  - URL:"));
  auto withUrl = [&](const std::string& url) {
    std::string e = entry;
    e.replace(e.find("https://vote.example.org:8443/api"), 33, url);
    return e;
  };
  std::string bad = withUrl("https://two.example");
  // An empty replaceWhat leaves the middle entry intact, which gives the control case.
  if (!replaceWhat.empty()) {
    const auto pos = bad.find(replaceWhat);
    // EXPECT and not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
    // value. A missing pattern is reported, and the text is built without the change.
    EXPECT_NE(pos, std::string::npos) << replaceWhat;
    bad.replace(pos, replaceWhat.size(), replaceWith);
  }
  // The damaged entry sits between two intact ones. This lets the test tell a reader that skips a
  // bad entry from one that stops at it.
  return head + withUrl("https://one.example") + bad + withUrl("https://three.example");
}

TEST(WalletYamlTest, UnreadableServerEntryDropsItAndEveryLaterEntry) {
  struct Case {
    const char* what;
    const char* with;
  };
  // Each case gives one field of the second server or its account a wrong type (number, list, map,
  // scalar) or an impossible date such as month 13, day 45.
  const Case cases[] = {
      {"    COMMUNITY:\n", "    COMMUNITY: 5\n"},
      {"    SHORT_CODE: ZV1\n", "    SHORT_CODE:\n      - a\n"},
      {"        EVENT_ID: \"17\"\n", "        EVENT_ID: 17\n"},
      {"          - \"3\"\n", "          - 3\n"},
      {"        DATE_C: 2024-03-06T09:00:00.500\n", "        DATE_C: 2024-13-45T09:00:00\n"},
      {"        DATE_U: 2024-03-06T09:00:01.002\n", "        DATE_U: true\n"},
      {"        LOT_CODE_HASH: TRVte8nDjAAKoeWwbkbh9Ayv5lHzyr+um61IgDuvF78=\n",
       "        LOT_CODE_HASH: [x]\n"},
      {"    ACCOUNTS:\n", "    ACCOUNTS: none\n    X:\n"},
      {"        VOTINGS:\n          - \"3\"\n", "        VOTINGS: \"3\"\n"},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    auto w = Wallet::fromYaml(threeServers(c.what, c.with));
    ASSERT_TRUE(w) << c.with;
    // One and not two: reading stops at the bad entry, so the intact third server is lost as well.
    ASSERT_EQ(w->servers.size(), 1u) << c.with;
    EXPECT_EQ(w->servers[0]->serverUrl, "https://one.example");
    // The profile as a whole still reads, and the failure is only logged.
    EXPECT_TRUE(log.contains("Wallet [ERROR]: fromYaml error: ")) << c.with;
  }
  // Entries that cannot be read as servers at all.
  const std::string one = test::readFile(test::fixturePath("profile_one_server.yaml"));
  const std::string head = one.substr(0, one.find("  - URL:"));
  const std::string entry = one.substr(one.find("  - URL:"));
  for (const std::string bad :
       {"  - just a text\n", "  - - nested\n", "  - URL: https://x\n    COMMUNITY: c\n",
        "  - PUBLIC_KEY_CONCAT_B64: AAAA\n"}) {
    // The intact entry after the unreadable one is dropped too, leaving one server.
    auto w = Wallet::fromYaml(head + entry + bad + entry);
    ASSERT_TRUE(w) << bad;
    EXPECT_EQ(w->servers.size(), 1u) << bad;
  }
  // An absent item is skipped; the entries after it stay.
  auto w = Wallet::fromYaml(head + entry + "  -\n" + entry);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->servers.size(), 2u);
  // Control: the intact three-server text keeps all three.
  auto all = Wallet::fromYaml(threeServers("", ""));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->servers.size(), 3u);
}

TEST(WalletYamlTest, TextsWithoutAReadableOwnAccountGiveNoProfile) {
  const std::string one = test::readFile(test::fixturePath("profile_one_server.yaml"));
  // Covers empty and blank text, broken YAML, a missing or wrongly shaped WALLET, wrong field
  // types, an impossible date (30 February), a top-level list and a leading NUL byte.
  const std::string cases[] = {
      "",
      "   \n",
      "WALLET: [unclosed\n",
      "SERVER:\n",
      "WALLET: text\n",
      "WALLET:\n  - a\n",
      "WALLET:\n  NAME: 17\n",
      "WALLET:\n  DATE_U: 2024-02-30T10:00:00\n",
      "WALLET:\n  VOTINGS: {a: b}\n",
      "just a text",
      "- a\n- b\n",
      std::string(1, '\0') + one,
  };
  // Unlike a bad server entry, an unreadable own account fails the whole text.
  for (const auto& text : cases) EXPECT_FALSE(Wallet::fromYaml(text)) << text;
  // Anything that parses to the same maps is accepted (flow style, other quoting).
  const std::string flow =
      "{WALLET: {NAME: 'Anna', MODE: Mode.wallet, PRIVATE_KEY_X_ENC: 'x'}, SERVER: [{URL: "
      "'https://a.example', "
      "PUBLIC_KEY_CONCAT_B64: '" +
      std::string(test::kServerKeys) + "', ACCOUNTS: [{EVENT_ID: '5', VOTINGS: ['1', '2']}]}]}";
  // Flow style, single quotes, other key order and mostly absent fields are all accepted.
  auto w = Wallet::fromYaml(flow);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->wallet->name, "Anna");
  ASSERT_EQ(w->servers.size(), 1u);
  EXPECT_EQ((*w->servers[0]->accounts)[0]->votings, (std::vector<std::string>{"1", "2"}));
}

TEST(WalletYamlTest, NoSecretReachesTheStoredTextOrALogLine) {
  const std::string password = "Geheimes-Passwort-73";
  const std::string lot = "LOTCODE-SECRET-5521";
  const std::string userId = "participant-secret-9081";
  const std::string credential = "credential-secret-3344";
  // Capturing starts before the profile is built, so log lines from key creation, wrapping,
  // reading, unlocking, failed unlocking and lookups are all searched.
  test::LogCapture log;
  const auto pwd = units(password);
  auto w = test::newProfile("Anna", pwd);
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = test::kServerKeys;
  server->createPublicKeysFromConcat();
  auto a = test::addEventAccount(*w, server, "17", userId);
  a->setLotCode(lot);
  // The credential is set only to check that it, too, never reaches the text or the log.
  a->credential = SecureBytes(std::string_view(credential));
  ASSERT_TRUE(a->encryptServerMessage(lot, *server));
  const std::string text = w->toYaml();
  auto back = Wallet::fromYaml(text);
  ASSERT_TRUE(back && back->decryptAccounts(pwd));
  auto copy = std::make_shared<ApiServer>(server->serverUrl);
  // Loading from the unlocked profile gives the plain user id back, so the secret really passed
  // through code that could log it.
  copy->loadAccountsFromWallet(*back);
  EXPECT_EQ((*copy->accounts)[0]->userId, userId);
  // The wrong password is meant to drive the failure paths and their log lines.
  back->decryptAccounts(units("wrong"));
  back->accountForEvent(*copy, "17", true);
  a->isValidAccount();

  // Each private key is searched in both base64 and hex, and so is the password hash, since either
  // encoding could show up in the output.
  std::vector<std::string> secrets = {password, lot, userId, credential};
  for (const Account* acc : {w->wallet.get(), a.get()}) {
    for (const auto* key : {&acc->keyPairX->privateKey, &acc->keyPairEd->privateKey}) {
      secrets.push_back(crypto::base64Encode(*key));
      secrets.push_back(crypto::hex(*key));
    }
  }
  secrets.push_back(crypto::hex(*w->pwdForStringsHashed()));
  secrets.push_back(crypto::base64Encode(*w->pwdForStringsHashed()));
  const std::string logged = log.all();
  // A non-empty log keeps the searches below from passing merely because nothing was logged.
  ASSERT_FALSE(logged.empty());
  for (const auto& s : secrets) {
    EXPECT_EQ(text.find(s), std::string::npos) << s;
    EXPECT_EQ(logged.find(s), std::string::npos) << s;
  }
}

TEST(WalletYamlTest, MarkerAccountKeepsItsEncryptedLotCode) {
  auto w = test::fixedProfile();
  auto& a = *(*w->servers[0]->accounts)[0];
  // The fixture account already holds a lot code hash; this adds a wrapped lot code to it.
  a.lotCodeEnc = "aXY=:Y2lwaGVy";
  const std::string text = w->toYaml();
  // The wrapped code is written as LOT_CODE~, right after LOT_CODE_HASH and before EVENT_ID.
  EXPECT_NE(text.find("        LOT_CODE_HASH: TRVte8nDjAAKoeWwbkbh9Ayv5lHzyr+um61IgDuvF78=\n"
                      "        LOT_CODE~: aXY=:Y2lwaGVy\n        EVENT_ID: \"17\"\n"),
            std::string::npos)
      << text;
  auto back = Wallet::fromYaml(text);
  ASSERT_TRUE(back);
  const auto& b = *(*back->servers[0]->accounts)[0];
  EXPECT_EQ(b.lotCodeEnc, "aXY=:Y2lwaGVy");
  // On reading, the wrapped text is placed in lotCode as well, still in its wrapped form.
  ASSERT_TRUE(b.lotCode);
  EXPECT_EQ(b.lotCode->view(), "aXY=:Y2lwaGVy");
  EXPECT_EQ(back->toYaml(), text);
  // A plain lot code alone is never written.
  a.lotCodeEnc.reset();
  a.setLotCode("PLAIN-CODE");
  // Without lotCodeEnc, no LOT_CODE~ line is written, and the plain code never appears in the
  // text.
  EXPECT_EQ(w->toYaml().find("LOT_CODE~"), std::string::npos);
  EXPECT_EQ(w->toYaml().find("PLAIN-CODE"), std::string::npos);
}

}  // namespace
}  // namespace zelvor
