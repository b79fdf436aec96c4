// SPDX-License-Identifier: GPL-3.0-or-later
// Accounts, profiles and server entries: keys, user ids, lot codes, votes and lookups.
#include <gtest/gtest.h>

#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::units;

// Only the exact text "Mode.wallet" gives the wallet mode; any other text, empty or differing only
// in case, falls back to the event mode.
TEST(ModeTest, TextForm) {
  EXPECT_EQ(modeText(Mode::event), "Mode.event");
  EXPECT_EQ(modeText(Mode::wallet), "Mode.wallet");
  EXPECT_EQ(modeFromText("Mode.wallet"), Mode::wallet);
  for (const char* other : {"Mode.event", "", "wallet", "Mode.Wallet", "Mode.other"})
    EXPECT_EQ(modeFromText(other), Mode::event) << other;
}

// The clock is pinned so the creation and update dates that createNewKeys stamps can be compared
// exactly.
TEST(AccountTest, NewKeysDerivedValuesAndDates) {
  test::FixedClock clock(test::at(2024, 3, 5, 14, 7, 0, 0));
  Account a(Mode::wallet);
  // Before keys exist, both derived values are empty rather than computed from nothing.
  EXPECT_FALSE(a.walledId());
  EXPECT_FALSE(a.publicKeysConcat());
  ASSERT_TRUE(a.createNewKeys());
  EXPECT_EQ(a.dateC, test::at(2024, 3, 5, 14, 7, 0, 0));
  EXPECT_EQ(a.dateU, a.dateC);
  ASSERT_TRUE(a.publicKeyX() && a.publicKeyEd());
  // The id is the hex form of the MD5 of the X25519 public key: 16 digest bytes give 32 hex
  // characters.
  EXPECT_EQ(a.walledId(), crypto::hex(crypto::md5(a.publicKeyX()->bytes)));
  EXPECT_EQ(a.walledId()->size(), 32u);
  // The concatenation decodes to 64 bytes: the Ed25519 public key in the first 32, the X25519
  // public key in the last 32.
  const auto concat = crypto::base64Decode(*a.publicKeysConcat());
  ASSERT_TRUE(concat);
  ASSERT_EQ(concat->size(), 64u);
  EXPECT_EQ(Bytes(concat->begin(), concat->begin() + 32), a.publicKeyEd()->bytes);
  EXPECT_EQ(Bytes(concat->begin() + 32, concat->end()), a.publicKeyX()->bytes);
}

// The title falls back from the name to the user id and then to an empty text.
TEST(AccountTest, Title) {
  Account a;
  EXPECT_EQ(a.title(), "");
  a.userId = "u-1";
  EXPECT_EQ(a.title(), "u-1");
  a.name = "Anna";
  EXPECT_EQ(a.title(), "Anna");
}

// The same password holds non-ASCII characters, so both wrapping and unwrapping go through the
// same conversion to units.
TEST(AccountTest, KeysWrapAndUnwrapWithThePassword) {
  const auto pwd = units("pässwort€");
  Account a(Mode::wallet);
  test::LogCapture log;
  EXPECT_FALSE(a.encryptKeys(pwd));  // no key pair yet
  EXPECT_TRUE(log.contains("Account [ERROR]: encryptKeys error: key pair missing"));
  EXPECT_FALSE(a.decryptKeys(pwd));  // nothing wrapped
  ASSERT_TRUE(a.createNewKeys());
  ASSERT_TRUE(a.encryptKeys(pwd));
  // Each wrapped private key is stored as a 128-character text.
  EXPECT_EQ(a.privateKeyXEnc->size(), 128u);
  EXPECT_EQ(a.privateKeyEdEnc->size(), 128u);

  // This account gets only the wrapped blobs, so whatever keys it ends up with came from
  // unwrapping them.
  Account b(Mode::wallet);
  b.userId = "own-id";
  b.privateKeyXEnc = a.privateKeyXEnc;
  b.privateKeyEdEnc = a.privateKeyEdEnc;
  EXPECT_FALSE(b.decryptKeys(units("wrong")));
  // A wrong password leaves no key pair behind.
  EXPECT_FALSE(b.keyPairX);
  ASSERT_TRUE(b.decryptKeys(pwd));
  // Success is logged with the account's user id, which is why it is set beforehand.
  EXPECT_TRUE(log.contains("Account:  decryptKeys for own-id: OK"));
  EXPECT_EQ(b.publicKeysConcat(), a.publicKeysConcat());
  EXPECT_EQ(b.keyPairX->privateKey, a.keyPairX->privateKey);

  // Damaged blobs fail before any decryption.
  Account c = b;
  c.keyPairX.reset();
  c.keyPairEd.reset();
  std::string damaged = *c.privateKeyEdEnc;
  // Swaps one character of the Ed25519 blob; the X25519 blob is untouched, yet no X25519 key pair
  // may come back.
  damaged[40] = damaged[40] == 'A' ? 'B' : 'A';
  c.privateKeyEdEnc = damaged;
  EXPECT_FALSE(c.decryptKeys(pwd));
  EXPECT_FALSE(c.keyPairX);  // all or nothing
  // Text that is not base64 fails as well.
  c.privateKeyEdEnc = "not base64!";
  EXPECT_FALSE(c.decryptKeys(pwd));
  c.privateKeyEdEnc.reset();
  // A missing Ed25519 blob fails as well.
  EXPECT_FALSE(c.decryptKeys(pwd));
}

TEST(AccountTest, UserIdWrapping) {
  const auto pwd = units("pw");
  Account a;
  // There is no user id to wrap, so wrapping fails; unwrapping with nothing stored counts as
  // success.
  EXPECT_FALSE(a.encryptUserId(pwd));
  EXPECT_TRUE(a.decryptUserId(pwd));  // nothing to unwrap
  a.userId = "Teilnehmer-ü-42";
  ASSERT_TRUE(a.encryptUserId(pwd));
  Account b;
  b.userIdEnc = a.userIdEnc;
  test::LogCapture log;
  // A wrong password fails on the authentication check, is logged, and leaves the user id empty.
  EXPECT_FALSE(b.decryptUserId(units("wrong")));
  EXPECT_FALSE(b.userId);
  EXPECT_TRUE(log.contains("SecretBox has wrong message authentication code (MAC)"));
  EXPECT_TRUE(b.decryptUserId(pwd));
  EXPECT_EQ(b.userId, "Teilnehmer-ü-42");
}

// The server form of the map wraps the user id under a key with a trailing tilde and leaves the
// name out.
TEST(AccountTest, ServerAccountMapWrapsTheUserIdAndNeverStoresPlainSecrets) {
  const auto pwd = units("pw");
  Account a(Mode::event);
  a.userId = "u-77";
  a.name = "never stored";
  a.setLotCode("LOT-1");
  Value::Map m = a.toMap(false, pwd);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  // The exact keys in their order; there is no plain user id and no name.
  EXPECT_EQ(keys, (std::vector<std::string>{"USER_ID~", "PRIVATE_KEY_X_ENC", "PRIVATE_KEY_ED_ENC", "DATE_C",
                                            "DATE_U", "MODE", "LOT_CODE_HASH"}));
  ASSERT_TRUE(a.userIdEnc);
  EXPECT_EQ(m.find("USER_ID~")->asText(), *a.userIdEnc);
  EXPECT_EQ(m.find("MODE")->asText(), "Mode.event");
  // Already wrapped: not wrapped again.
  const auto enc = a.userIdEnc;
  a.toMap(false, pwd);
  EXPECT_EQ(a.userIdEnc, enc);
  // Without the password a plain user id cannot be stored; it is left out, not written.
  Account b(Mode::event);
  b.userId = "u-78";
  test::LogCapture log;
  // Without a password the tilde key is present but null, and the plain user id does not reach the
  // log.
  Value::Map mb = b.toMap(false, std::nullopt);
  EXPECT_TRUE(mb.find("USER_ID~")->isNull());
  EXPECT_FALSE(log.contains("u-78"));

  // The own account's map is the other form: plain user id and name, no tilde key and no lot code
  // hash.
  Account own(Mode::wallet);
  own.userId = "own";
  std::vector<std::string> ownKeys;
  for (const auto& [k, v] : own.toMap(true, std::nullopt)) ownKeys.push_back(k);
  EXPECT_EQ(ownKeys, (std::vector<std::string>{"PRIVATE_KEY_X_ENC", "PRIVATE_KEY_ED_ENC", "USER_ID", "NAME",
                                               "DATE_C", "DATE_U", "MODE"}));
}

// Without a stored hash no code matches.
TEST(AccountTest, LotCodes) {
  Account a;
  EXPECT_FALSE(a.compareLotCode("ABC-123"));  // no stored hash
  ASSERT_TRUE(a.setLotCode("ABC-123"));
  // setLotCode stores the base64 SHA-256 hash and keeps the plain code as well.
  EXPECT_EQ(a.lotCodeHash, "TRVte8nDjAAKoeWwbkbh9Ayv5lHzyr+um61IgDuvF78=");
  ASSERT_TRUE(a.lotCode);
  EXPECT_EQ(a.lotCode->view(), "ABC-123");
  struct Case {
    const char* code;
    bool same;
  };
  // Matching is exact: case, a trailing space, an empty code or a single other character each
  // fail.
  for (const Case& c : {Case{"ABC-123", true}, Case{"abc-123", false}, Case{"ABC-123 ", false},
                        Case{"", false}, Case{"ABC-124", false}})
    EXPECT_EQ(a.compareLotCode(c.code), c.same) << c.code;
  // The hash is of the UTF-16 units' low bytes, as for passwords.
  ASSERT_TRUE(a.setLotCode("Ü€"));
  EXPECT_EQ(a.lotCodeHash, MyEcCrypt::hashSha256AsB64(units("Ü€")));
  EXPECT_TRUE(a.compareLotCode("Ü€"));
  // A lone 0xff byte is not valid UTF-8, so the code is refused.
  EXPECT_FALSE(a.setLotCode(std::string("\xff", 1)));
}

// saveVoted adds each id once, keeps the order of first votes, and stamps dateU with the clock.
TEST(AccountTest, VotesAreListedOnceAndStampTheAccount) {
  test::FixedClock clock(test::at(2024, 5, 1, 8, 0, 0, 0));
  Account a;
  EXPECT_FALSE(a.isVoted("v1"));
  a.saveVoted("v1");
  a.saveVoted("v1");
  a.saveVoted("v2");
  EXPECT_EQ(a.votings, (std::vector<std::string>{"v1", "v2"}));
  EXPECT_TRUE(a.isVoted("v1"));
  EXPECT_FALSE(a.isVoted("v3"));
  EXPECT_EQ(a.dateU, test::at(2024, 5, 1, 8, 0, 0, 0));
}

// An account is valid with both wrapped blobs or with both key pairs; one of either pair is not
// enough, and a false result is logged.
TEST(AccountTest, Validity) {
  test::LogCapture log;
  Account a;
  EXPECT_FALSE(a.isValidAccount());
  EXPECT_TRUE(log.contains("Account:  isValidAccount: false"));
  a.privateKeyXEnc = "x";
  EXPECT_FALSE(a.isValidAccount());
  a.privateKeyEdEnc = "e";
  EXPECT_TRUE(a.isValidAccount());
  Account b;
  b.createNewKeys();
  EXPECT_TRUE(b.isValidAccount());
  b.keyPairEd.reset();
  EXPECT_FALSE(b.isValidAccount());
}

TEST(AccountTest, ServerMessageDecryptsWithTheServersKeyPair) {
  Account a;
  ApiServer server("https://127.0.0.1");
  // Fails without an own key pair and, after that, without the server's keys.
  EXPECT_FALSE(a.encryptServerMessage("x", server));
  ASSERT_TRUE(a.createNewKeys());
  EXPECT_FALSE(a.encryptServerMessage("x", server));  // server keys unknown
  auto serverX = MyEcCrypt::createKeyPairX();
  auto serverEd = MyEcCrypt::createKeyPairEd();
  // The server's keys are given in the same order as publicKeysConcat: Ed25519 first, then X25519.
  server.serverPublicKeys = MyEcCrypt::concatPublicKeys(serverEd->publicKey, serverX->publicKey);
  ASSERT_TRUE(server.createPublicKeysFromConcat());
  auto cipher = a.encryptServerMessage("Zugangscode 4711", server);
  ASSERT_TRUE(cipher);
  // Decrypting needs the server's X25519 key pair together with the account's X25519 public key.
  auto clear = MyAesCrypt::decryptMessage(*serverX, *cipher, *a.publicKeyX());
  ASSERT_TRUE(clear);
  EXPECT_EQ(*clear, "Zugangscode 4711");
}

// name() gives only the host: user info, port, path and query are dropped, brackets come off an
// IPv6 address, and a text without a host gives an empty name.
TEST(ApiServerTest, NameKeysAndRegistration) {
  struct Case {
    const char* url;
    const char* host;
  };
  for (const Case& c : {Case{"https://vote.example.org", "vote.example.org"},
                        Case{"https://vote.example.org:8443/api?x=1", "vote.example.org"},
                        Case{"https://user@127.0.0.1:9/", "127.0.0.1"}, Case{"https://[::1]:8443", "::1"},
                        Case{"https://", ""}, Case{"no url", ""}, Case{"", ""}})
    EXPECT_EQ(ApiServer(c.url).name(), c.host) << c.url;

  ApiServer s("https://a.example");
  // In these cases registration is needed only once a key manager URL is set.
  EXPECT_FALSE(s.registrationRequired());
  s.keyManagerUrl = "https://keys.example";
  EXPECT_TRUE(s.registrationRequired());

  // Without key text nothing is decoded.
  EXPECT_FALSE(s.createPublicKeysFromConcat());  // no keys: nothing happens
  // Surrounding blanks and a newline do not stop the keys from decoding.
  s.serverPublicKeys = std::string(" ") + test::kServerKeys + "\n";
  auto keys = s.createPublicKeysFromConcat();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(s.publicKeyEd && s.publicKeyX);
  EXPECT_EQ(s.publicKeyEd->bytes.size(), 32u);
  EXPECT_EQ(s.publicKeyX->bytes[0], 32);
  EXPECT_EQ(s.publicKeyX->kind, KeyKind::X25519);
  // A text that does not give 64 bytes leaves no (stale) keys.
  for (const char* bad : {"AAAA", "not base64", ""}) {
    s.serverPublicKeys = test::kServerKeys;
    ASSERT_TRUE(s.createPublicKeysFromConcat());
    s.serverPublicKeys = bad;
    EXPECT_FALSE(s.createPublicKeysFromConcat()) << bad;
    EXPECT_FALSE(s.publicKeyX) << bad;
    EXPECT_FALSE(s.publicKeyEd) << bad;
  }
}

// The profile is written out and read back, so the shared list comes from a parsed profile, not
// from the object that built it.
TEST(ApiServerTest, LoadAccountsFromWalletSharesTheProfilesList) {
  const auto pwd = units("pw");
  auto w = test::newProfile("Anna", pwd);
  auto listed = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  listed->serverPublicKeys = test::kServerKeys;
  test::addEventAccount(*w, listed, "17", "u-17");
  auto stored = Wallet::fromYaml(w->toYaml());
  ASSERT_TRUE(stored && stored->decryptAccounts(pwd));

  auto other = std::make_shared<ApiServer>("https://other.example");
  // A server with another URL finds nothing in the profile and ends with an empty list.
  other->loadAccountsFromWallet(*stored);
  EXPECT_TRUE(other->accounts->empty());

  auto screen = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  screen->loadAccountsFromWallet(*stored);
  // Same URL: the screen's server object holds the profile's own list, not a copy.
  ASSERT_EQ(screen->accounts, stored->servers[0]->accounts);
  EXPECT_EQ((*screen->accounts)[0]->userId, "u-17");
  // Later additions through the profile are seen by the screen's server object.
  screen->serverPublicKeys = test::kServerKeys;
  // Added through the screen's object with the same URL and keys, the account goes into the listed
  // server, so the profile keeps one server and the shared list grows to two.
  test::addEventAccount(*stored, screen, "18", "u-18");
  EXPECT_EQ(screen->accounts->size(), 2u);
  EXPECT_EQ(stored->servers.size(), 1u);
  // A locked profile shares the list but leaves the user ids wrapped.
  auto locked = Wallet::fromYaml(w->toYaml());
  auto s2 = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  s2->loadAccountsFromWallet(*locked);
  EXPECT_EQ(s2->accounts, locked->servers[0]->accounts);
  EXPECT_FALSE((*s2->accounts)[0]->userId);
}

TEST(WalletTest, ServersByUrl) {
  test::FixedClock clock(test::at(2024, 6, 1, 12, 0, 0, 0));
  auto w = test::fixedProfile();
  // An empty or blank URL matches no server.
  EXPECT_FALSE(w->getServerByUrl(""));
  EXPECT_FALSE(w->getServerByUrl("  "));
  EXPECT_EQ(w->getServerByUrl("https://vote.example.org:8443/api"), w->servers[0]);
  // The host compares in lower case and a trailing "/" does not count; the path keeps its case.
  EXPECT_EQ(w->getServerByUrl("https://Vote.Example.ORG:8443/api/"), w->servers[0]);
  EXPECT_FALSE(w->getServerByUrl("https://vote.example.org:8443/API"));
  // A URL already listed is refused, also in another case with a trailing slash, and a refusal
  // leaves dateU untouched.
  EXPECT_FALSE(w->addServer(std::make_shared<ApiServer>("https://vote.example.org:8443/api")));
  EXPECT_FALSE(w->addServer(std::make_shared<ApiServer>("https://VOTE.example.org:8443/api/")));
  EXPECT_EQ(w->wallet->dateU, test::at(2024, 3, 6, 9, 0, 1, 2000));  // unchanged
  // A new URL is appended and stamps dateU with the clock.
  EXPECT_TRUE(w->addServer(std::make_shared<ApiServer>("https://b.example")));
  EXPECT_EQ(w->servers.size(), 2u);
  EXPECT_EQ(w->servers[1]->serverUrl, "https://b.example");
  EXPECT_EQ(w->wallet->dateU, test::at(2024, 6, 1, 12, 0, 0, 0));
}

TEST(WalletTest, AddAccount) {
  const auto pwd = units("pw");
  auto w = test::newProfile("Anna", pwd);
  auto server = std::make_shared<ApiServer>("https://a.example");
  server->serverPublicKeys = test::kServerKeys;
  auto a = std::make_shared<Account>(Mode::event);
  // The account has no keys to wrap, so it is refused and no server is added.
  EXPECT_FALSE(w->addAccount(server, a));  // no keys to wrap
  EXPECT_TRUE(w->servers.empty());
  a->createNewKeys();
  ASSERT_TRUE(w->addAccount(server, a));
  // Adding wraps the account's keys with the profile's password.
  EXPECT_TRUE(a->privateKeyXEnc && a->privateKeyEdEnc);
  ASSERT_EQ(w->servers.size(), 1u);
  EXPECT_EQ(w->servers[0], server);
  // A second server object with the same URL and keys adds to the listed one.
  auto same = std::make_shared<ApiServer>("https://a.example");
  same->serverPublicKeys = test::kServerKeys;
  auto b = std::make_shared<Account>(Mode::event);
  b->createNewKeys();
  ASSERT_TRUE(w->addAccount(same, b));
  EXPECT_EQ(w->servers.size(), 1u);
  EXPECT_EQ(server->accounts->size(), 2u);
  // Same URL, other keys: fails.
  auto changed = std::make_shared<ApiServer>("https://a.example");
  changed->serverPublicKeys = "AAAA";
  auto c = std::make_shared<Account>(Mode::event);
  c->createNewKeys();
  EXPECT_FALSE(w->addAccount(changed, c));
  EXPECT_EQ(server->accounts->size(), 2u);
  // A locked profile cannot add accounts.
  w->pwdBytes.reset();
  EXPECT_FALSE(w->addAccount(server, c));
}

// accountForEvent takes the first account for the event that has a user id and the event mode;
// with the last flag set, an account without a wrapped Ed25519 key is passed over and that is
// logged.
TEST(WalletTest, AccountForEvent) {
  ApiServer s("https://a.example");
  auto make = [&](const char* eventId, std::optional<std::string> userId, Mode mode, bool edKey) {
    auto a = std::make_shared<Account>(mode);
    a->eventId = eventId;
    a->userId = userId;
    if (edKey) a->privateKeyEdEnc = "e";
    s.accounts->push_back(a);
    return a;
  };
  make("17", std::nullopt, Mode::event, true);  // no user id
  make("17", "w", Mode::wallet, true);          // wrong mode
  auto noKey = make("17", "u1", Mode::event, false);
  auto withKey = make("17", "u2", Mode::event, true);
  make("18", "u3", Mode::event, true);
  Wallet w;
  // The account without the wrapped key comes first and wins when the flag is not set.
  EXPECT_EQ(w.accountForEvent(s, "17"), noKey);
  test::LogCapture log;
  EXPECT_EQ(w.accountForEvent(s, "17", true), withKey);
  EXPECT_TRUE(log.contains(" -> keyPairMustExists but is null"));
  // No account for the event gives null and a log line.
  EXPECT_FALSE(w.accountForEvent(s, "19"));
  EXPECT_TRUE(log.contains("accountForEvent (19): null"));
}

// The key used for stored strings is the profile's own X25519 private key, 32 bytes with its low
// three bits cleared by X25519 clamping; the hashed form is its SHA-256.
TEST(WalletTest, StoreKeyComesFromTheOwnX25519PrivateKey) {
  auto w = test::newProfile("Anna", units("pw"));
  auto key = w->pwdForStrings();
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, w->wallet->keyPairX->privateKey);
  EXPECT_EQ(key->size(), 32u);
  EXPECT_EQ((*key)[0] & 7, 0);  // clamped
  EXPECT_EQ(w->pwdForStringsHashed()->toBytes(), crypto::sha256(*key));
  // Wiping removes the key and the password bytes together.
  w->wipeSecrets();
  EXPECT_FALSE(w->pwdForStrings());
  EXPECT_FALSE(w->pwdBytes);
}

}  // namespace
}  // namespace zelvor
