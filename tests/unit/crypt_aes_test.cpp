// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "crypt_test_util.h"
#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"

namespace zelvor {
namespace {

using test::fromHex;

// The exact text for any MAC mismatch, which the blob tests also expect for wrong keys, wrong
// passwords and short blobs.
const char* kMacError = "SecretBox has wrong message authentication code (MAC)";

// The result is dereferenced unchecked, so only valid UTF-8 literals are passed.
Utf16Units units(const char* utf8) {
  return *utf16Units(utf8);
}

// A fixed 32-byte key, bytes 200 down to 169, so every run gives the same failures.
Bytes sampleKey() {
  Bytes k;
  for (int i = 0; i < 32; ++i) k.push_back(static_cast<uint8_t>(200 - i));
  return k;
}

// A blob with the given cipher text and a MAC that matches it under the key.
Bytes blobWithValidMac(const Bytes& key, const Bytes& cipher) {
  // 16 fixed nonce bytes, then the HMAC-SHA-256 of the cipher text, then the cipher text: the 16 +
  // 32 + n layout that _decryptKey reads.
  Bytes blob(16, 0x42);
  Bytes mac = crypto::hmacSha256(key, cipher);
  blob.insert(blob.end(), mac.begin(), mac.end());
  blob.insert(blob.end(), cipher.begin(), cipher.end());
  return blob;
}

TEST(MyAesCryptTest, WrappingTwiceGivesDifferentBlobsThatBothUnwrap) {
  const Bytes clear = sampleKey();
  const auto pwd = units("Geheim\u20ac!");
  auto a = MyAesCrypt::encryptKey(clear, pwd);
  auto b = MyAesCrypt::encryptKey(clear, pwd);
  ASSERT_TRUE(a && b);
  // 96 bytes are the 16-byte nonce, the 32-byte MAC and 48 bytes of cipher text (32 clear bytes
  // padded to three blocks); 96 bytes give 128 Base64 characters.
  EXPECT_EQ(a->size(), 96u);
  EXPECT_EQ(crypto::base64Encode(*a).size(), 128u);
  // The same key and password give different blobs, so each call draws a new nonce.
  EXPECT_NE(*a, *b);
  for (const Bytes* blob : {&*a, &*b}) {
    auto back = MyAesCrypt::decryptKey(*blob, pwd);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->toBytes(), clear);
  }
}

TEST(MyAesCryptTest, BlobLayoutIsNonceMacCipherText) {
  const Bytes clear = sampleKey();
  const auto pwd = units("p\u00e4ss");
  auto blob = MyAesCrypt::encryptKey(clear, pwd);
  ASSERT_TRUE(blob);
  // Rebuild the key by hand: SHA-256 of the units' low bytes ("p", 0xE4, "s", "s").
  const Bytes key = crypto::sha256(Bytes{'p', 0xe4, 's', 's'});
  const Bytes nonce(blob->begin(), blob->begin() + 16);
  const Bytes mac(blob->begin() + 16, blob->begin() + 48);
  const Bytes cipher(blob->begin() + 48, blob->end());
  // The MAC covers the cipher text alone, not the nonce.
  EXPECT_EQ(mac, crypto::hmacSha256(key, cipher));
  // The nonce serves as the CBC IV.
  auto plain = crypto::aes256CbcDecrypt(key, nonce, cipher);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->toBytes(), clear);
  // And the raw-key entry points agree with the password ones.
  auto viaKey = MyAesCrypt::_decryptKey(*blob, key);
  ASSERT_TRUE(viaKey);
  EXPECT_EQ(viaKey->toBytes(), clear);
}

TEST(MyAesCryptTest, UnwrapErrorsInTheirOrder) {
  const Bytes key = sampleKey();
  auto good = MyAesCrypt::_encryptKey(sampleKey(), key);
  ASSERT_TRUE(good);
  Bytes tamperedMac = *good;
  // Byte 20 lies inside the MAC, which spans bytes 16 to 47.
  tamperedMac[20] ^= 1;
  Bytes tamperedCipher = *good;
  // The last byte lies in the cipher text, which the MAC then no longer matches.
  tamperedCipher.back() ^= 1;
  // A wrong MAC wins over a cipher text length that is not whole blocks.
  Bytes badMacOddLength(48, 0);
  // 48 zero bytes of nonce and MAC, then 20 cipher bytes: 20 is not whole blocks, but the zero MAC
  // fails first.
  badMacOddLength.resize(48 + 20, 7);
  // Cipher text whose padding is invalid, under a matching MAC.
  const Bytes rawBlocks = *crypto::aes256CbcEncrypt(key, Bytes(16, 0x42), Bytes(15, 1));
  Bytes unpadded(rawBlocks.begin(), rawBlocks.end());
  unpadded[15] ^= 0x55;  // the block now decrypts to bytes without a valid padding (fixed inputs)

  struct Case {
    const char* name;
    Bytes blob;
    Bytes key;
    std::string error;
  } cases[] = {
      {"short key", *good, Bytes(31, 1), "Invalid secret key length"},
      {"long key", *good, Bytes(33, 1), "Invalid secret key length"},
      {"wrong key", *good, Bytes(32, 1), kMacError},
      {"tampered MAC", tamperedMac, key, kMacError},
      {"tampered cipher text", tamperedCipher, key, kMacError},
      {"bad MAC and odd length", badMacOddLength, key, kMacError},
      {"blob shorter than nonce and MAC", Bytes(47, 0), key, kMacError},
      {"20-byte cipher text", blobWithValidMac(key, Bytes(20, 9)), key, "Invalid cipherText length: 20"},
      {"empty cipher text", blobWithValidMac(key, Bytes{}), key, "Invalid padding"},
      {"bad padding", blobWithValidMac(key, unpadded), key, "Invalid padding"},
  };
  // The texts are compared exactly, which fixes the order of checks: key length, then MAC, then
  // whole blocks, then padding.
  for (const auto& c : cases) {
    auto r = MyAesCrypt::_decryptKey(c.blob, c.key);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  // Wrapping rejects a 16-byte key with the same length error.
  auto wrap = MyAesCrypt::_encryptKey(Bytes(32, 1), Bytes(16, 1));
  ASSERT_FALSE(wrap);
  EXPECT_EQ(wrap.error(), "Invalid secret key length");
}

TEST(MyAesCryptTest, WrongPasswordFailsWithTheMacError) {
  auto blob = MyAesCrypt::encryptKey(sampleKey(), units("right"));
  ASSERT_TRUE(blob);
  auto r = MyAesCrypt::decryptKey(*blob, units("wrong"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kMacError);
  // Passwords differing only above the low 8 bits of a unit open the same blob.
  auto euro = MyAesCrypt::encryptKey(sampleKey(), units("x\u20ac"));
  ASSERT_TRUE(euro);
  // U+20AC and U+00AC share the low byte 0xAC, so both passwords hash to the same key.
  EXPECT_TRUE(MyAesCrypt::decryptKey(*euro, units("x\u00ac")));
}

TEST(MyAesCryptTest, WrapsEmptyAndLongClearBytes) {
  const Bytes key = sampleKey();
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 100u}) {
    auto blob = MyAesCrypt::_encryptKey(Bytes(n, 3), key);
    ASSERT_TRUE(blob);
    // Padding always adds at least one byte: 0 bytes give 48 + 16 = 64, and 16 bytes give 48 + 32
    // = 80.
    EXPECT_EQ(blob->size(), 48 + (n / 16 + 1) * 16);
    auto back = MyAesCrypt::_decryptKey(*blob, key);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->toBytes(), Bytes(n, 3));
  }
}

TEST(MyAesCryptTest, CreateIvIsBase64OfSixteenBytes) {
  auto a = MyAesCrypt::aesCreateIV(), b = MyAesCrypt::aesCreateIV();
  ASSERT_TRUE(a && b);
  // 16 bytes give 24 Base64 characters ending in "==".
  EXPECT_EQ(a->size(), 24u);
  EXPECT_EQ(a->substr(22), "==");
  EXPECT_EQ(crypto::base64Decode(*a)->size(), 16u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(MyAesCrypt::algorithm().keyLength, 32u);
}

struct Peers {
  KeyPairX alice, bob;
};

Peers rfcPeers() {
  // Both key pairs come from fixed seeds, so the derived message key and cipher texts are the same
  // on every run.
  return Peers{*MyEcCrypt::createKeyPairXFromSeed(
                   fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a")),
               *MyEcCrypt::createKeyPairXFromSeed(
                   fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"))};
}

TEST(MyAesCryptTest, MessageFormatMatchesAHandMadeCipherText) {
  const Peers p = rfcPeers();
  // An IV of the bytes 0 to 15.
  const std::string iv = crypto::base64Encode(fromHex("000102030405060708090a0b0c0d0e0f"));
  const std::string text = "Stimme: Ja \u2713";
  auto ct = MyAesCrypt::_aesEncryptSteelWithEc(iv, p.alice, text, p.bob.publicKey);
  ASSERT_TRUE(ct) << ct.error();
  // The expected key is the SHA-256 of a fixed 32-byte value; the peer cipher text must equal
  // AES-256-CBC of the UTF-8 text under it and the given IV.
  const Bytes key =
      crypto::sha256(fromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
  auto expected =
      crypto::aes256CbcEncrypt(key, fromHex("000102030405060708090a0b0c0d0e0f"), crypto::asBytes(text));
  ASSERT_TRUE(expected);
  // Only the Base64 cipher text is compared: this entry point returns it without the IV and colon.
  EXPECT_EQ(*ct, crypto::base64Encode(*expected));
  // The same step through the Base64 key entry point.
  auto viaPwd = MyAesCrypt::_aesEncryptSteelWithPwd(crypto::base64Encode(key), iv, text);
  ASSERT_TRUE(viaPwd);
  EXPECT_EQ(*viaPwd, *ct);
  auto back = MyAesCrypt::_aesDecryptSteelWithPwd(crypto::base64Encode(key), iv, *ct);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, text);
}

TEST(MyAesCryptTest, MessagesRoundTripBetweenPeers) {
  const Peers p = rfcPeers();
  // Lengths 0, 1 and 16 and a multibyte text cover the padding boundaries and UTF-8 beyond ASCII.
  for (const std::string text : {"", "a", "0123456789abcdef", "Grüße, Wähler! \xf0\x9f\x97\xb3"}) {
    auto ct = MyAesCrypt::encryptMessage(p.alice, text, p.bob.publicKey);
    ASSERT_TRUE(ct) << ct.error();
    auto back = MyAesCrypt::decryptMessage(p.bob, *ct, p.alice.publicKey);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, text);
  }
}

TEST(MyAesCryptTest, EmptyMessageGivesIvColonAndOneBlock) {
  const Peers p = rfcPeers();
  auto ct = MyAesCrypt::encryptMessage(p.alice, "", p.bob.publicKey);
  ASSERT_TRUE(ct);
  // 24 characters of IV, a colon and 24 characters of one block: even an empty text pads to 16
  // bytes.
  ASSERT_EQ(ct->size(), 24u + 1u + 24u);
  EXPECT_EQ(ct->substr(22, 3), "==:");
  EXPECT_EQ(crypto::base64Decode(ct->substr(25))->size(), 16u);
}

TEST(MyAesCryptTest, DecryptFailuresAreLoggedAndReturnNoText) {
  const Peers p = rfcPeers();
  const KeyPairX carol =
      *MyEcCrypt::createKeyPairXFromSeed(Bytes(32, 0x33));  // a third party with a fixed key
  const std::string iv = crypto::base64Encode(Bytes(16, 0x11));
  // Fixed IV and keys, so that every case below fails the same way on every run.
  auto goodCt = MyAesCrypt::_aesEncryptSteelWithEc(iv, p.alice, "Hallo", p.bob.publicKey);
  ASSERT_TRUE(goodCt);
  const std::string ctPart = *goodCt;
  // The full message form is IV, a colon, then the cipher text.
  const auto good = std::make_optional(iv + ":" + ctPart);
  ASSERT_TRUE(MyAesCrypt::decryptMessage(p.bob, *good, p.alice.publicKey));
  const Bytes messageKey =
      crypto::sha256(fromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
  // One block that decrypts with valid padding to bytes that are not valid UTF-8.
  const std::string badUtf8 =
      iv + ":" +
      crypto::base64Encode(*crypto::aes256CbcEncrypt(messageKey, Bytes(16, 0x11), Bytes{'a', 0xff}));

  struct Case {
    const char* name;
    std::string cipherText;
    PublicKey remote;
  } cases[] = {
      {"no colon", "abc", p.alice.publicKey},
      {"empty", "", p.alice.publicKey},
      {"bad IV", "!!:" + ctPart, p.alice.publicKey},
      {"short IV", "AAAA:" + ctPart, p.alice.publicKey},
      {"bad Base64", iv + ":@@@@", p.alice.publicKey},
      {"partial block", iv + ":" + crypto::base64Encode(Bytes(20, 1)), p.alice.publicKey},
      {"empty cipher text", iv + ":", p.alice.publicKey},
      {"wrong peer", *good, carol.publicKey},
      {"small-order peer", *good, PublicKey{Bytes(32, 0), KeyKind::X25519}},
      {"malformed UTF-8", badUtf8, p.alice.publicKey},
  };
  // Each case must fail with a non-empty error and log exactly one line naming the class and that
  // error, without the message key's Base64.
  for (const auto& c : cases) {
    test::LogCapture capture;
    auto r = MyAesCrypt::decryptMessage(p.bob, c.cipherText, c.remote);
    ASSERT_FALSE(r) << c.name;
    EXPECT_FALSE(r.error().empty());
    ASSERT_EQ(capture.lines().size(), 1u) << c.name << ": " << capture.all();
    EXPECT_TRUE(capture.contains("MyAesCrypt - "));
    EXPECT_TRUE(capture.contains("_aesDecryptSteelWithPwd: error: " + r.error())) << capture.all();
    EXPECT_FALSE(capture.contains(crypto::base64Encode(messageKey)));
  }
}

TEST(MyAesCryptTest, NoSecretReachesTheLog) {
  const Peers p = rfcPeers();
  test::LogCapture capture;
  auto ct = MyAesCrypt::encryptMessage(p.alice, "geheim", p.bob.publicKey);
  ASSERT_TRUE(ct);
  std::string tampered = *ct;
  // Replacing the final Base64 group changes the last block, so decryption fails.
  tampered.replace(tampered.size() - 4, 4, "AAA=");
  (void)MyAesCrypt::decryptMessage(p.bob, tampered, p.alice.publicKey);
  (void)MyAesCrypt::decryptKey(*MyAesCrypt::encryptKey(sampleKey(), units("pw")), units("nope"));
  const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
  const std::string all = capture.all();
  // The fixed value named shared in hex and Base64, the Base64 and hex of its SHA-256, the clear
  // text, the wrong password, the sample key and Bob's private key must each be absent from the
  // log.
  for (const std::string& secret :
       {shared, crypto::base64Encode(fromHex(shared)), crypto::base64Encode(crypto::sha256(fromHex(shared))),
        crypto::hex(crypto::sha256(fromHex(shared))), std::string("geheim"), std::string("nope"),
        crypto::base64Encode(sampleKey()), crypto::hex(p.bob.privateKey)}) {
    EXPECT_EQ(all.find(secret), std::string::npos);
  }
}

}  // namespace
}  // namespace zelvor
