// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The value cipher of an encrypted store. The store only frames what the cipher gives back:
// the checksum start value and the encrypted value field (IV + cipher text).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zelvor {

class KvCipher {
 public:
  virtual ~KvCipher() = default;

  // Start value of every frame checksum of the store.
  virtual uint32_t crcStart() const = 0;
  // The value field for a plain value encoding; absent on failure.
  virtual std::optional<std::vector<uint8_t>> encrypt(std::span<const uint8_t> plain) const = 0;
  // The plain value encoding of a value field; absent when it cannot be decrypted. The result
  // is wiped by the caller's buffer type when it holds secrets.
  virtual std::optional<std::vector<uint8_t>> decrypt(std::span<const uint8_t> field) const = 0;
  // True when other encrypts with the same key (an open store is shared only then).
  virtual bool sameKey(const KvCipher& other) const = 0;
};

}  // namespace zelvor
