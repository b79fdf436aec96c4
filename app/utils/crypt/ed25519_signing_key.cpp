// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/crypt/ed25519_signing_key.h"

#include <openssl/evp.h>

#include "utils/crypt/crypto_primitives.h"

namespace zelvor {

std::shared_ptr<const Ed25519SigningKey> Ed25519SigningKey::adopt(evp_pkey_st* key,
                                                                  std::span<const uint8_t> seed) {
  if (!key) return nullptr;
  // Built with new because the constructor is private, which make_shared could not reach.
  return std::shared_ptr<const Ed25519SigningKey>(new Ed25519SigningKey(key, seed));
}

Ed25519SigningKey::Ed25519SigningKey(evp_pkey_st* key, std::span<const uint8_t> seed)
    : key_(key), seed_(seed) {}

Ed25519SigningKey::~Ed25519SigningKey() {
  // The object owns the adopted key and frees it here; copying is deleted so the key is freed
  // once.
  EVP_PKEY_free(key_);
}

bool Ed25519SigningKey::madeFrom(std::span<const uint8_t> seed) const {
  // createSignatureString reuses this key only when this returns true, that is, when the pair's
  // current seed still matches the stored copy.
  return seed.size() == seed_.size() && crypto::equalConstantTime(seed, seed_);
}

bool Ed25519SigningKey::sign(std::string_view text, std::span<uint8_t, kSignatureLength> out) const {
  static const uint8_t kEmpty = 0;
  // Empty text is passed as a pointer to a static byte with length 0, so OpenSSL never receives a
  // null data pointer.
  const auto* data = text.empty() ? &kEmpty : reinterpret_cast<const uint8_t*>(text.data());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t len = out.size();
  // Ed25519 signs in one shot: init with no digest, then EVP_DigestSign. The length check catches
  // any short write, and the context is freed on every path.
  const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) == 1 &&
                  EVP_DigestSign(ctx, out.data(), &len, data, text.size()) == 1 && len == kSignatureLength;
  EVP_MD_CTX_free(ctx);
  return ok;
}

}  // namespace zelvor
