// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/kvstore/aes_kv_cipher.h"

#include "utils/crypt/crypto_primitives.h"
#include "utils/kvstore/kv_format.h"

namespace zelvor {

namespace {
// The IV is one AES block, so a value field is always the IV followed by whole 16-byte cipher
// blocks.
constexpr size_t kIvBytes = 16;
constexpr size_t kBlockBytes = 16;
}  // namespace

std::shared_ptr<AesKvCipher> AesKvCipher::create(const SecureBytes& key) {
  // AES-256 needs a 32-byte key; any other size gives no cipher at all, so a wrong key length
  // fails at creation rather than at the first write.
  if (key.size() != 32) return nullptr;
  return std::shared_ptr<AesKvCipher>(new AesKvCipher(key));
}

AesKvCipher::AesKvCipher(const SecureBytes& key) : key_(key) {
  // The checksum start value depends on the key, so a store read with another key fails the
  // checksum of its first frame, and scan stops there before any value is decrypted.
  const Bytes digest = crypto::sha256(key_.span());
  crcStart_ = kvformat::crc32From(0, digest);
}

std::optional<std::vector<uint8_t>> AesKvCipher::encrypt(std::span<const uint8_t> plain) const {
  auto iv = crypto::randomBytes(kIvBytes);
  if (!iv) return std::nullopt;
  auto cipher = crypto::aes256CbcEncrypt(key_.span(), iv->span(), plain);
  if (!cipher) return std::nullopt;
  std::vector<uint8_t> field(iv->begin(), iv->end());
  field.insert(field.end(), cipher->begin(), cipher->end());
  return field;
}

std::optional<std::vector<uint8_t>> AesKvCipher::decrypt(std::span<const uint8_t> field) const {
  // PKCS#7 always adds at least one byte, so the shortest valid field is 16 + 16 = 32 bytes (an
  // empty plain value); a 40-byte field fails because 24 is not a multiple of 16.
  if (field.size() < kIvBytes + kBlockBytes || (field.size() - kIvBytes) % kBlockBytes != 0)
    return std::nullopt;
  auto plain = crypto::aes256CbcDecrypt(key_.span(), field.first(kIvBytes), field.subspan(kIvBytes));
  if (!plain) return std::nullopt;
  return plain->toBytes();
}

bool AesKvCipher::sameKey(const KvCipher& other) const {
  // dynamic_cast yields null for any other KvCipher type, so a store opened with a different
  // cipher kind never counts as the same key.
  const auto* o = dynamic_cast<const AesKvCipher*>(&other);
  return o && crypto::equalConstantTime(key_.span(), o->key_.span());
}

}  // namespace zelvor
