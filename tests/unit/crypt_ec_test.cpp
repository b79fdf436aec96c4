// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <regex>

#include "crypt_test_util.h"
#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"

namespace zelvor {
namespace {

using test::fromHex;

// Each case builds a pair from a 32-byte seed, then checks the public key, the kept seed, the
// signature text and that verification accepts the message and rejects it with one byte more.
TEST(MyEcCryptTest, Ed25519Rfc8032Vectors) {
  struct Case {
    const char* seed;
    const char* publicKey;
    const char* message;
    const char* signature;
  } cases[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf"
       "5f0595b"
       "be24655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2"
       "eaeb430"
       "2aeeb00d291612bb0c00"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c1"
       "5e9716e"
       "d28dc027beceea1ec40a"},
  };
  // The cases are published Ed25519 vectors, so an exact match of key and signature shows that the
  // derivation and signing follow the standard, not just that they agree with each other.
  for (const auto& c : cases) {
    auto pair = MyEcCrypt::createKeyPairEdFromSeed(fromHex(c.seed));
    ASSERT_TRUE(pair) << pair.error();
    EXPECT_EQ(crypto::hex(pair->publicKey.bytes), c.publicKey);
    EXPECT_EQ(pair->publicKey.kind, KeyKind::Ed25519);
    // The Ed25519 private key is stored as the seed itself, not as an expanded key, so handing it
    // back to createKeyPairEdFromSeed rebuilds the same pair.
    EXPECT_EQ(pair->privateKey.toBytes(), fromHex(c.seed));
    const Bytes msg = fromHex(c.message);
    // The message is built byte for byte from hex, so texts that are empty or not valid UTF-8
    // still reach the signer unchanged.
    const std::string text(msg.begin(), msg.end());
    auto sig = MyEcCrypt::createSignatureString(text, *pair);
    ASSERT_TRUE(sig) << sig.error();
    // A 64-byte signature in base64 is 88 characters: 21 full groups of three bytes give 84, and
    // the last single byte adds four more with two '=' signs.
    EXPECT_EQ(sig->size(), 88u);
    EXPECT_EQ(*sig, crypto::base64Encode(fromHex(c.signature)));
    EXPECT_TRUE(MyEcCrypt::verifySignature(text, *sig, pair->publicKey));
    // Appending one character must break verification, which shows the whole text is covered and
    // not just a prefix.
    EXPECT_FALSE(MyEcCrypt::verifySignature(text + "x", *sig, pair->publicKey));
  }
}

// A pair made from its seed keeps the key ready for signing (copies share it); a pair whose seed
// was replaced afterwards, or that has no kept key, signs with a key derived from its own seed.
TEST(MyEcCryptTest, KeptSigningKeyServesOnlyItsOwnSeed) {
  const Bytes seedA = fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
  const Bytes seedB = fromHex("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7");
  const Bytes msg = fromHex("af82");
  const std::string text(msg.begin(), msg.end());
  const std::string signedByB =
      crypto::base64Encode(fromHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538"
                                   "d16f290ae67f760984dc6594a7c15e97"
                                   "16ed28dc027beceea1ec40a"));
  const KeyPairEd a = MyEcCrypt::createKeyPairEdFromSeed(seedA).value();
  const KeyPairEd b = MyEcCrypt::createKeyPairEdFromSeed(seedB).value();
  // A pair made from a seed carries a ready signing key next to the seed.
  ASSERT_TRUE(a.signingKey);
  const KeyPairEd copy = a;
  // Copying a pair shares the kept key object rather than rebuilding it, so both copies point at
  // the same key.
  EXPECT_EQ(copy.signingKey.get(), a.signingKey.get());
  EXPECT_EQ(MyEcCrypt::createSignatureString(text, b).value(), signedByB);

  // This copy still holds a's kept key but now carries b's seed; signing must produce b's
  // signature, so the kept key is only used when it belongs to the pair's current seed.
  KeyPairEd swapped = a;
  swapped.privateKey = b.privateKey;
  EXPECT_EQ(MyEcCrypt::createSignatureString(text, swapped).value(), signedByB);
  KeyPairEd without = b;
  // With no kept key at all, signing derives a key from the seed and gives the same result as b
  // itself.
  without.signingKey.reset();
  EXPECT_EQ(MyEcCrypt::createSignatureString(text, without).value(), signedByB);
  KeyPairEd wiped = a;
  // A cleared seed makes signing fail even though a's kept key is still attached, so that key
  // never stands in for a missing seed.
  wiped.privateKey.clear();
  EXPECT_FALSE(MyEcCrypt::createSignatureString(text, wiped));
}

TEST(MyEcCryptTest, SignaturesCoverTheExactUtf8Text) {
  auto pair = MyEcCrypt::createKeyPairEd();
  ASSERT_TRUE(pair);
  // The text mixes non-ASCII letters with a CRLF ending, so any re-encoding or line-ending change
  // would show up as a failed verification.
  const std::string text = "a: Grüße\r\n";
  auto sig = MyEcCrypt::createSignatureString(text, *pair);
  ASSERT_TRUE(sig);
  EXPECT_TRUE(MyEcCrypt::verifySignature(text, *sig, pair->publicKey));
  // The same text with only LF must fail: the signature covers the exact bytes, with no
  // normalising of line endings.
  EXPECT_FALSE(MyEcCrypt::verifySignature("a: Grüße\n", *sig, pair->publicKey));
  auto other = MyEcCrypt::createKeyPairEd();
  ASSERT_TRUE(other);
  // A valid signature checked against another pair's public key must fail too.
  EXPECT_FALSE(MyEcCrypt::verifySignature(text, *sig, other->publicKey));
}

TEST(MyEcCryptTest, VerifySignatureIsFalseOnGarbage) {
  auto pair = MyEcCrypt::createKeyPairEd();
  ASSERT_TRUE(pair);
  auto sig = MyEcCrypt::createSignatureString("text", *pair);
  ASSERT_TRUE(sig);
  const std::string valid = *sig;
  // Each entry is malformed in its own way: empty, not base64, one group short (84 chars, 63
  // bytes), one group too long (92 chars), a leading space, an 87-character length no 4-character
  // group can give, all-zero and all-0xff signatures of the right length, and 88 padding signs.
  const std::string signatures[] = {
      "",
      "not base64!",
      valid.substr(0, 84),
      valid + "AAAA",
      " " + valid,
      valid.substr(0, 87),
      crypto::base64Encode(Bytes(64, 0)),
      crypto::base64Encode(Bytes(64, 0xff)),
      std::string(88, '='),
  };
  // verifySignature reports every one of these as plain false; none of them may throw or count as
  // a match.
  for (const auto& s : signatures) EXPECT_FALSE(MyEcCrypt::verifySignature("text", s, pair->publicKey)) << s;
  // Public keys of 0, 31 and 33 bytes have the wrong length, and the 32 bytes of 0xff have the
  // right length but are still refused.
  const PublicKey keys[] = {
      PublicKey{{}, KeyKind::Ed25519},
      PublicKey{Bytes(31, 1), KeyKind::Ed25519},
      PublicKey{Bytes(33, 1), KeyKind::Ed25519},
      PublicKey{Bytes(32, 0xff), KeyKind::Ed25519},
  };
  for (const auto& k : keys) EXPECT_FALSE(MyEcCrypt::verifySignature("text", valid, k));
}

TEST(MyEcCryptTest, X25519Rfc7748) {
  // Section 5.2, first vector: the scalar is clamped when the pair is made.
  auto scalar = MyEcCrypt::createKeyPairXFromSeed(
      fromHex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"));
  // The vector's scalar is not clamped as given, so the expected result below only matches if
  // createKeyPairXFromSeed clamps it when the pair is made.
  ASSERT_TRUE(scalar);
  auto out = MyEcCrypt::sharedSecretWithKeyPairX(
      *scalar, MyEcCrypt::createPublicKeyXFromSeed(
                   fromHex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c")));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(crypto::hex(*out), "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");

  // Section 6.1: Alice and Bob.
  auto alice = MyEcCrypt::createKeyPairXFromSeed(
      fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
  auto bob = MyEcCrypt::createKeyPairXFromSeed(
      fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"));
  // Both pairs are made from fixed seeds, so their public keys can be compared with the expected
  // values.
  ASSERT_TRUE(alice && bob);
  EXPECT_EQ(crypto::hex(alice->publicKey.bytes),
            "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(crypto::hex(bob->publicKey.bytes),
            "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  EXPECT_EQ(alice->publicKey.kind, KeyKind::X25519);
  auto k1 = MyEcCrypt::sharedSecretWithKeyPairX(*alice, bob->publicKey);
  auto k2 = MyEcCrypt::sharedSecretWithKeyPairX(*bob, alice->publicKey);
  ASSERT_TRUE(k1 && k2);
  EXPECT_EQ(crypto::hex(*k1), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  // Each side combines its own private key with the other side's public key, and both must reach
  // the same 32-byte secret.
  EXPECT_EQ(*k1, *k2);
}

TEST(MyEcCryptTest, ClampingIsStoredAndStable) {
  // Every byte is 0xff, so clamping has to change both edge bytes and leave the middle untouched.
  Bytes seed(32, 0xff);  // byte 0 has its low three bits set, byte 31 its top bit
  auto pair = MyEcCrypt::createKeyPairXFromSeed(seed);
  ASSERT_TRUE(pair);
  // 0xff with the low three bits cleared is 0xf8.
  EXPECT_EQ(pair->privateKey[0], 0xf8);
  // 0xff with the top bit cleared and bit 6 set is 0x7f.
  EXPECT_EQ(pair->privateKey[31], 0x7f);
  for (std::size_t i = 1; i < 31; ++i) EXPECT_EQ(pair->privateKey[i], 0xff);
  // Clamping an already clamped key changes nothing, so feeding the stored private key back in
  // yields the same pair.
  auto again = MyEcCrypt::createKeyPairXFromSeed(pair->privateKey);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->privateKey, pair->privateKey);
  EXPECT_EQ(again->publicKey, pair->publicKey);

  auto low = MyEcCrypt::createKeyPairXFromSeed(Bytes(32, 0));
  ASSERT_TRUE(low);
  // An all-zero seed still gets bit 6 of the last byte set, 0x00 | 0x40 = 0x40, so the scalar
  // never stays zero.
  EXPECT_EQ(low->privateKey[31], 0x40);  // bit 254 set
}

TEST(MyEcCryptTest, SeedLengthErrors) {
  // Zero, one short, one long and double length are all refused; the two functions use slightly
  // different message texts, and both are pinned here exactly.
  for (std::size_t n : {0u, 31u, 33u, 64u}) {
    auto ed = MyEcCrypt::createKeyPairEdFromSeed(Bytes(n, 1));
    ASSERT_FALSE(ed);
    EXPECT_EQ(ed.error(), "Seed must have 32 bytes");
    auto x = MyEcCrypt::createKeyPairXFromSeed(Bytes(n, 1));
    ASSERT_FALSE(x);
    EXPECT_EQ(x.error(), "Seed must be 32 bytes");
  }
}

TEST(MyEcCryptTest, RandomKeyPairsDifferAndAreConsistent) {
  auto a = MyEcCrypt::createKeyPairX(), b = MyEcCrypt::createKeyPairX();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->publicKey, b->publicKey);
  // Random X25519 keys are clamped like seeded ones: the low three bits of byte 0 are zero, and
  // byte 31 has its top two bits set to 01.
  EXPECT_EQ(a->privateKey[0] & 7, 0);
  EXPECT_EQ(a->privateKey[31] & 0xc0, 0x40);
  auto e = MyEcCrypt::createKeyPairEd();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->privateKey.size(), 32u);
  // A random Ed25519 private key is a 32-byte seed that rebuilds the same public key.
  EXPECT_EQ(MyEcCrypt::createKeyPairEdFromSeed(e->privateKey)->publicKey, e->publicKey);
}

TEST(MyEcCryptTest, SmallOrderPeerKeysFailTheExchange) {
  auto own = MyEcCrypt::createKeyPairX();
  ASSERT_TRUE(own);
  // Each of these peer values either gives an all-zero shared secret or is refused, and the
  // exchange must report an error with a non-empty message instead of returning a secret.
  const char* points[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",  // u = 0
      "0100000000000000000000000000000000000000000000000000000000000000",  // u = 1
      "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",  // order 8
      "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",  // order 8
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p - 1
  };
  for (const char* p : points) {
    auto r = MyEcCrypt::sharedSecretWithKeyPairX(*own, MyEcCrypt::createPublicKeyXFromSeed(fromHex(p)));
    EXPECT_FALSE(r) << p;
    EXPECT_FALSE(r.error().empty());
  }
  // A 31-byte peer key is refused before any exchange.
  auto shortKey = MyEcCrypt::sharedSecretWithKeyPairX(*own, PublicKey{Bytes(31, 9), KeyKind::X25519});
  EXPECT_FALSE(shortKey);
}

TEST(MyEcCryptTest, ConcatenatedPublicKeys) {
  Bytes all;
  // The bytes 1, 4, 7 … 190 are all different, so a mix-up between the two halves or an off-by-one
  // split would be seen.
  for (int i = 0; i < 64; ++i) all.push_back(static_cast<uint8_t>(i * 3 + 1));
  const std::string text = crypto::base64Encode(all);
  // The first 32 bytes become the Ed25519 key and the remaining 32 bytes the X25519 key.
  auto keys = MyEcCrypt::createPublicKeysFromConcat(*crypto::base64Decode(text));
  EXPECT_EQ(keys.ed.bytes, Bytes(all.begin(), all.begin() + 32));
  EXPECT_EQ(keys.ed.kind, KeyKind::Ed25519);
  EXPECT_EQ(keys.x.bytes, Bytes(all.begin() + 32, all.end()));
  EXPECT_EQ(keys.x.kind, KeyKind::X25519);
  const std::string back = MyEcCrypt::concatPublicKeys(keys.ed, keys.x);
  EXPECT_EQ(back, text);
  // Two 32-byte keys are 64 bytes, which base64 encodes as 88 characters.
  EXPECT_EQ(back.size(), 88u);

  // The split does no length check: with 10 bytes the Ed25519 part takes all of them and the
  // X25519 part is empty.
  auto shortKeys = MyEcCrypt::createPublicKeysFromConcat(Bytes(10, 1));
  EXPECT_EQ(shortKeys.ed.bytes.size(), 10u);
  EXPECT_TRUE(shortKeys.x.bytes.empty());
  // Public key objects hold the bytes as given.
  EXPECT_EQ(MyEcCrypt::createPublicKeyEdFromSeed(Bytes(5, 7)).bytes, Bytes(5, 7));
}

TEST(MyEcCryptTest, HashFromPublicKeyXIsLowerCaseHexMd5) {
  // An MD5 digest is 16 bytes, so its lowercase hex form is exactly 32 characters.
  const std::regex hex32("^[0-9a-f]{32}$");
  for (int i = 0; i < 4; ++i) {
    auto pair = MyEcCrypt::createKeyPairX();
    ASSERT_TRUE(pair);
    const std::string id = MyEcCrypt::hashFromPublicKeyX(pair->publicKey);
    EXPECT_TRUE(std::regex_match(id, hex32)) << id;
    EXPECT_EQ(id, crypto::hex(crypto::md5(pair->publicKey.bytes)));
  }
  // MD5 of 32 zero bytes.
  EXPECT_EQ(MyEcCrypt::hashFromPublicKeyX(PublicKey{Bytes(32, 0), KeyKind::X25519}),
            "70bc8f4b72a86921468bf8e8441dce51");
}

TEST(MyEcCryptTest, HashesUseTheLowEightBitsOfEachUnit) {
  // "abc" as integers hashes like the bytes "abc"; high bits are dropped.
  const std::vector<int> abc{0x61, 0x62, 0x63};
  // Each value has the same low byte as in abc (0x161→0x61, 0x7f62→0x62, 0x1063→0x63), so both
  // vectors hash to the same digest.
  const std::vector<int> abcHigh{0x161, 0x7f62, 0x1063};
  const std::string abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(crypto::hex(MyEcCrypt::hashSha256(abc)), abcDigest);
  EXPECT_EQ(crypto::hex(MyEcCrypt::hashSha256(abcHigh)), abcDigest);

  auto euro = utf16Units("pw\u20ac1");  // U+20AC
  auto not_ = utf16Units("pw\u00ac1");  // U+00AC
  ASSERT_TRUE(euro && not_);
  EXPECT_EQ((*euro)[2], 0x20ac);
  // U+20AC keeps only its low byte 0xAC, which equals U+00AC, so the two passwords collide.
  EXPECT_EQ(MyEcCrypt::hashSha256AsB64(*euro), MyEcCrypt::hashSha256AsB64(*not_));
  EXPECT_EQ(MyEcCrypt::hashSha256(*euro), MyEcCrypt::hashSha256(*not_));
  // U+00AC contributes its Latin-1 byte 0xAC.
  EXPECT_EQ(MyEcCrypt::hashSha256AsB64(*not_),
            crypto::base64Encode(crypto::sha256(Bytes{'p', 'w', 0xac, '1'})));
  // A 32-byte SHA-256 digest is 44 base64 characters, with one '=' sign.
  EXPECT_EQ(MyEcCrypt::hashSha256AsB64(*utf16Units("abc")).size(), 44u);
  // U+00AD gives the byte 0xAD, so changing the low byte does change the hash.
  EXPECT_NE(MyEcCrypt::hashSha256AsB64(*euro), MyEcCrypt::hashSha256AsB64(*utf16Units("pw\u00ad1")));
}

TEST(Utf16UnitsTest, DecodesUtf8IntoCodeUnits) {
  struct Case {
    std::string text;
    std::vector<uint16_t> units;
  } cases[] = {
      {"", {}},
      {"A\xc3\xa4", {0x41, 0xe4}},
      {std::string("a\0b", 3), {0x61, 0, 0x62}},
      {"\xe2\x82\xac", {0x20ac}},
      {"\xef\xbf\xbf", {0xffff}},
      {"\xf0\x9f\x98\x80", {0xd83d, 0xde00}},  // U+1F600
      {"\xf4\x8f\xbf\xbf", {0xdbff, 0xdfff}},  // U+10FFFF
  };
  for (const auto& c : cases) {
    auto u = utf16Units(c.text);
    ASSERT_TRUE(u) << c.text;
    EXPECT_EQ(std::vector<uint16_t>(u->begin(), u->end()), c.units) << c.text;
    EXPECT_TRUE(isValidUtf8(c.text));
  }
  // These are invalid UTF-8: a stray continuation byte, a cut-off lead byte, overlong forms, an
  // encoded surrogate, a value past U+10FFFF, a five-byte form, a cut-off three-byte form after
  // 'a', and a 0xff byte; both functions must refuse all of them.
  for (const char* bad : {"\x80", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                          "\xf8\x88\x80\x80\x80", "a\xe2\x82", "\xff"}) {
    EXPECT_FALSE(utf16Units(bad)) << bad;
    EXPECT_FALSE(isValidUtf8(bad));
  }
}

}  // namespace
}  // namespace zelvor
