// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/user_box.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "test_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/kvstore/aes_kv_cipher.h"
#include "utils/kvstore/kv_format.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

// Reads the whole file as bytes.
std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  // Reads a little-endian 32-bit value. The top byte is widened to uint32_t before the shift by
  // 24, because an int shifted that far overflows for bytes of 128 or more.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

SecureBytes keyOf(uint8_t seed) {
  // Builds a 32-byte key of seed, seed+1, ..., wrapping modulo 256, so different seeds give
  // different keys.
  SecureBytes k(32);
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + i);
  return k;
}

TEST(EncryptedStoreTest, ValueFieldIsIvPlusCipherTextUnderTheKeyDerivedChecksum) {
  test::TempDir dir;
  const SecureBytes key = keyOf(7);
  auto store = KvStore::open("enc", dir.path(), AesKvCipher::create(key));
  ASSERT_TRUE(store);
  // Putting the same key twice appends a second frame instead of rewriting the first.
  ASSERT_TRUE(store->put("k", Value("g1")));
  ASSERT_TRUE(store->put("k", Value("g1")));
  const auto bytes = readFile(store->path());
  // Two frames of 4 + 3 + (16 IV + 16 cipher) + 4 bytes.
  ASSERT_EQ(bytes.size(), 2u * 43u);
  // The checksum's start value is the CRC-32 of the key's SHA-256, so each frame's CRC depends on
  // the key.
  const uint32_t start = kvformat::crc32From(0, crypto::sha256(key.span()));
  for (size_t at : {size_t{0}, size_t{43}}) {
    // A frame of 43 bytes is its 4-byte length, 3 bytes 1, 1, 'k', a 16-byte IV, 16 bytes of
    // cipher text and a 4-byte CRC. The CRC at offset 39 covers the frame's first 39 bytes.
    EXPECT_EQ(u32At(bytes, at), 43u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at + 4, bytes.begin() + at + 7),
              (std::vector<uint8_t>{1, 1, 'k'}));
    EXPECT_EQ(u32At(bytes, at + 39), kvformat::crc32From(start, std::span(bytes.data() + at, 39)));
    const std::span<const uint8_t> iv(bytes.data() + at + 7, 16), ct(bytes.data() + at + 23, 16);
    auto plain = crypto::aes256CbcDecrypt(key.span(), iv, ct);
    ASSERT_TRUE(plain);
    // The 7-byte plain value fits in one 16-byte AES block, which is why the cipher text is 16
    // bytes.
    EXPECT_EQ(plain->toBytes(), (std::vector<uint8_t>{4, 2, 0, 0, 0, 'g', '1'}));
  }
  // A fresh IV for every value.
  EXPECT_NE(std::vector<uint8_t>(bytes.begin() + 7, bytes.begin() + 23),
            std::vector<uint8_t>(bytes.begin() + 50, bytes.begin() + 66));
  store->close();

  // Reopening with the same key reads the value back.
  auto again = KvStore::open("enc", dir.path(), AesKvCipher::create(key));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get("k"), Value("g1"));
  again->close();
}

TEST(EncryptedStoreTest, WrongKeyReadsEmptyAndSavesTheBytesAside) {
  test::TempDir dir;
  auto store = KvStore::open("enc", dir.path(), AesKvCipher::create(keyOf(1)));
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->put("k", Value("v")));
  const auto before = readFile(store->path());
  // In this process the open store is not handed out under another key.
  EXPECT_EQ(KvStore::open("enc", dir.path(), AesKvCipher::create(keyOf(2))), nullptr);
  EXPECT_EQ(KvStore::open("enc", dir.path()), nullptr);
  store->close();

  // After closing, the wrong key opens an empty store and truncates the file. Exactly one
  // ".damaged-" copy keeps the original bytes.
  auto wrong = KvStore::open("enc", dir.path(), AesKvCipher::create(keyOf(2)));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->size(), 0u);
  EXPECT_EQ(fs::file_size(wrong->path()), 0u);
  std::vector<fs::path> copies;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) copies.push_back(e.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(readFile(copies[0]), before);
  wrong->close();
}

TEST(AesKvCipherTest, KeyMustHave32Bytes) {
  // AES-256 needs exactly 32 key bytes; 31 and 33 are refused.
  EXPECT_FALSE(AesKvCipher::create(SecureBytes(31)));
  EXPECT_FALSE(AesKvCipher::create(SecureBytes(33)));
  EXPECT_TRUE(AesKvCipher::create(SecureBytes(32)));
}

TEST(UserBoxTest, StoresTheLastGroupPerServerInItsOwnEncryptedStore) {
  test::TempDir dir;
  std::vector<uint8_t> publicKey(32);
  for (size_t i = 0; i < publicKey.size(); ++i) publicKey[i] = static_cast<uint8_t>(i);
  // The box name is "userBox-" plus 32 hex digits of the public key's MD5, 40 characters in all.
  const std::string name = "userBox-" + crypto::hex(crypto::md5(publicKey));
  EXPECT_EQ(UserBox::boxName(publicKey), name);
  EXPECT_EQ(name.size(), 8u + 32u);

  UserBox box;
  // A 16-byte key is refused before any store is opened.
  EXPECT_FALSE(box.initBox(publicKey, SecureBytes(16), dir.str()));
  ASSERT_TRUE(box.initBox(publicKey, keyOf(3), dir.str()));
  EXPECT_TRUE(box.box->isEncrypted());
  // On disk the name is lowercase, with a .zdb data file and a .lock file beside it.
  std::string lower = name;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(fs::exists(dir.path() / (lower + ".zdb")));
  EXPECT_TRUE(fs::exists(dir.path() / (lower + ".lock")));

  EXPECT_EQ(box.getLastGroupIdByServer("https://a.example"), "");
  EXPECT_TRUE(box.setLastGroupIdByServer("https://a.example", "g-7"));
  EXPECT_EQ(box.getLastGroupIdByServer("https://a.example"), "g-7");
  // A 300-character server address is refused, so set reports false.
  EXPECT_FALSE(box.setLastGroupIdByServer("https://" + std::string(300, 'x'), "g"));

  // The same profile unlocked again in this run reuses the open store.
  UserBox second;
  // Opening the same profile again in this process shares the already open store pointer.
  ASSERT_TRUE(second.initBox(publicKey, keyOf(3), dir.str()));
  EXPECT_EQ(second.box, box.box);
  box.box->close();
}

}  // namespace
}  // namespace zelvor
