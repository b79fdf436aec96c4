// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/secure_bytes.h"

namespace zelvor {
namespace {

using crypto::asBytes;

// Reads two hex digits at a time; a trailing odd digit is dropped, and a pair that std::stoi
// cannot parse makes it throw.
Bytes fromHex(std::string_view h) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

TEST(SecureBytesTest, CopiesMovesAndClears) {
  SecureBytes a(std::string_view("secret"));
  // A copy is equal to its source and has the same bytes.
  SecureBytes b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.view(), "secret");
  // The moved-to object has the content; the moved-from one is not read again.
  SecureBytes c = std::move(b);
  EXPECT_EQ(c.view(), "secret");
  // Assigning from a list of values replaces the whole content.
  c = SecureBytes{1, 2, 3};
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(c[2], 3);
  // Shrinking keeps the leading bytes: {1,2,3} becomes {1}.
  c.resize(1);
  EXPECT_EQ(c.toBytes(), Bytes{1});
  c.clear();
  EXPECT_TRUE(c.empty());
  SecureBytes& alias = a;
  // Assigning through a reference to the same object must not wipe it before copying.
  a = alias;  // self-assignment keeps the content
  EXPECT_EQ(a.view(), "secret");
}

TEST(SecureBytesTest, TakingAPlainVectorWipesIt) {
  Bytes plain{9, 8, 7};
  // Taking the vector by move leaves the source empty, so no plain copy of the secret stays
  // behind.
  SecureBytes s(std::move(plain));
  EXPECT_EQ(s.toBytes(), (Bytes{9, 8, 7}));
  EXPECT_TRUE(plain.empty());  // NOLINT(bugprone-use-after-move): emptied on purpose
}

TEST(CryptoPrimitivesTest, DigestsOfAbc) {
  EXPECT_EQ(crypto::hex(crypto::sha256(asBytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The secret-holding variant must give the same digest as the plain one.
  EXPECT_EQ(crypto::hex(crypto::sha256Secret(asBytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(crypto::hex(crypto::md5(asBytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
  // The empty input still has a defined digest, so an empty span has to be hashed, not refused.
  EXPECT_EQ(crypto::hex(crypto::sha256(asBytes(""))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(CryptoPrimitivesTest, HmacSha256Rfc4231) {
  struct Case {
    Bytes key;
    std::string data;
    std::string mac;
  } cases[] = {
      {Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  // Each key and message must give exactly the MAC of the published vector.
  for (const auto& c : cases) EXPECT_EQ(crypto::hex(crypto::hmacSha256(c.key, asBytes(c.data))), c.mac);
}

// A published AES-256-CBC vector of four blocks with no padding in the expected ciphertext.
const char* kAesKey = "603e01f07fb708a8cd9928c3910cfcdb4f14896a908d0f7920f142acd9071d5f";
const char* kAesIv = "000102030405060708090a0b0c0d0e0f";
const char* kAesPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* kAesCipher =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

TEST(CryptoPrimitivesTest, Aes256CbcSp800_38A) {
  auto ct = crypto::aes256CbcEncrypt(fromHex(kAesKey), fromHex(kAesIv), fromHex(kAesPlain));
  ASSERT_TRUE(ct);
  // The input is a whole number of blocks, so PKCS#7 padding adds a full extra block: 64 + 16 =
  // 80.
  ASSERT_EQ(ct->size(), 80u);  // 64 bytes plus one whole block of padding
  // In CBC each block depends only on earlier blocks, so the first 64 bytes must match the
  // unpadded vector.
  EXPECT_EQ(crypto::hex(crypto::ByteSpan(*ct).first(64)), kAesCipher);
  auto back = crypto::aes256CbcDecrypt(fromHex(kAesKey), fromHex(kAesIv), *ct);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toBytes(), fromHex(kAesPlain));
}

TEST(CryptoPrimitivesTest, Aes256CbcRejectsBadPaddingAndSizes) {
  const Bytes key = fromHex(kAesKey), iv = fromHex(kAesIv);
  // The raw vector's last clear block does not end in a valid PKCS#7 padding.
  EXPECT_FALSE(crypto::aes256CbcDecrypt(key, iv, fromHex(kAesCipher)));
  // 20 bytes is not a multiple of the 16-byte block.
  EXPECT_FALSE(crypto::aes256CbcDecrypt(key, iv, Bytes(20, 1)));
  // Empty ciphertext has no padding block to remove, so decryption fails.
  EXPECT_FALSE(crypto::aes256CbcDecrypt(key, iv, Bytes{}));
  // A 31-byte key and, below, a 15-byte IV fail before any work, even with empty input.
  EXPECT_FALSE(crypto::aes256CbcEncrypt(Bytes(31, 0), iv, Bytes{}));
  EXPECT_FALSE(crypto::aes256CbcEncrypt(key, Bytes(15, 0), Bytes{}));
  auto empty = crypto::aes256CbcEncrypt(key, iv, Bytes{});
  ASSERT_TRUE(empty);
  // An empty plaintext still gets one full block of padding, so the output is 16 bytes.
  EXPECT_EQ(empty->size(), 16u);
}

TEST(CryptoPrimitivesTest, Base64Rfc4648) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, b64] : cases) {
    EXPECT_EQ(crypto::base64Encode(asBytes(plain)), b64);
    auto back = crypto::base64Decode(b64);
    ASSERT_TRUE(back) << b64;
    EXPECT_EQ(std::string(back->begin(), back->end()), plain);
  }
  // All 256 byte values make sure every alphabet index, and every padding case at the end,
  // round-trips.
  const Bytes all = [] {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
  }();
  auto round = crypto::base64Decode(crypto::base64Encode(all));
  ASSERT_TRUE(round);
  EXPECT_EQ(*round, all);
  // The secret variants must give the same text as the plain ones.
  EXPECT_EQ(crypto::base64EncodeSecret(asBytes("fooba")).view(), "Zm9vYmE=");
  EXPECT_EQ(crypto::base64DecodeSecret("Zm9vYmE=")->view(), "fooba");
}

TEST(CryptoPrimitivesTest, Base64RejectsInvalidText) {
  // Decoding is strict: missing or misplaced '=', padding in the middle, the URL-safe letters '-'
  // and '_', any whitespace or line break, '!' and non-ASCII bytes are all refused.
  for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zg==Zg==", "=Zg=", "Zg=A", "Zm-v", "Zm_v",
                          " Zg==", "Zg==\n", "Zm9v\nYmFy", "Zm9v!A==", "\xc3\xa4\xc3\xa4"}) {
    EXPECT_FALSE(crypto::base64Decode(bad)) << bad;
    EXPECT_FALSE(crypto::base64DecodeSecret(bad)) << bad;
  }
}

TEST(CryptoPrimitivesTest, RandomBytesAndConstantTimeCompare) {
  auto a = crypto::randomBytes(32), b = crypto::randomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  // Two independent 32-byte random draws are checked to be unequal.
  EXPECT_NE(*a, *b);
  // Asking for zero bytes succeeds and returns an empty result.
  EXPECT_TRUE(crypto::randomBytes(0)->empty());
  EXPECT_TRUE(crypto::equalConstantTime(*a, *a));
  EXPECT_FALSE(crypto::equalConstantTime(*a, *b));
  // Inputs of different length compare unequal, even when one is a prefix of the other.
  EXPECT_FALSE(crypto::equalConstantTime(*a, a->span().first(31)));
}

}  // namespace
}  // namespace zelvor
