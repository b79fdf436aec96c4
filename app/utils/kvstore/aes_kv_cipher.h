// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AES-256-CBC value cipher of an encrypted store: every value field is a fresh random 16-byte
// IV followed by the PKCS#7-padded cipher text of the plain value encoding. The checksum start
// value is the CRC-32 of the SHA-256 digest of the key.
#include <memory>

#include "utils/crypt/secure_bytes.h"
#include "utils/kvstore/kv_cipher.h"

namespace zelvor {

class AesKvCipher : public KvCipher {
 public:
  // nullptr unless key has exactly 32 bytes.
  static std::shared_ptr<AesKvCipher> create(const SecureBytes& key);

  uint32_t crcStart() const override { return crcStart_; }
  std::optional<std::vector<uint8_t>> encrypt(std::span<const uint8_t> plain) const override;
  std::optional<std::vector<uint8_t>> decrypt(std::span<const uint8_t> field) const override;
  bool sameKey(const KvCipher& other) const override;

 private:
  explicit AesKvCipher(const SecureBytes& key);
  SecureBytes key_;
  uint32_t crcStart_ = 0;
};

}  // namespace zelvor
