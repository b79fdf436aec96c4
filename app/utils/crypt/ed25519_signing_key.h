// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An Ed25519 private key made ready for signing once and kept with the key pair while a
// profile is unlocked, so that a request's signature does not derive the key again. It keeps
// a copy of the seed it came from (wiped on release) so that a key pair whose seed was
// changed afterwards is never signed for with the old key.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "utils/crypt/secure_bytes.h"

struct evp_pkey_st;

namespace zelvor {

class Ed25519SigningKey {
 public:
  static constexpr std::size_t kSignatureLength = 64;

  // Takes an OpenSSL key already made from seed; nullptr when key is null.
  static std::shared_ptr<const Ed25519SigningKey> adopt(evp_pkey_st* key, std::span<const uint8_t> seed);
  ~Ed25519SigningKey();
  Ed25519SigningKey(const Ed25519SigningKey&) = delete;
  Ed25519SigningKey& operator=(const Ed25519SigningKey&) = delete;

  // Whether this key was made from exactly these seed bytes (compared in constant time).
  bool madeFrom(std::span<const uint8_t> seed) const;
  // Writes the 64-byte signature of text; false when OpenSSL fails.
  bool sign(std::string_view text, std::span<uint8_t, kSignatureLength> out) const;

 private:
  Ed25519SigningKey(evp_pkey_st* key, std::span<const uint8_t> seed);

  evp_pkey_st* key_;
  SecureBytes seed_;
};

}  // namespace zelvor
