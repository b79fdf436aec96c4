// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key pairs, signatures, key exchange and hashes of the application (Ed25519, X25519, SHA-256,
// MD5). Stateless; every operation is synchronous, never throws, and never logs a secret.
#include <concepts>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>

#include "utils/crypt/crypt_result.h"
#include "utils/crypt/key_pair.h"
#include "utils/crypt/secure_bytes.h"

namespace zelvor {

class MyEcCrypt {
 public:
  static constexpr const char* kTag = "MyEcCrypt";

  // New key pairs from 32 random bytes; absent on failure, which is logged at error level as
  // "createKeyPairEd; error: ..." / "createKeyPairX; error: ...".
  static std::optional<KeyPairEd> createKeyPairEd();
  static std::optional<KeyPairX> createKeyPairX();

  // "Seed must have 32 bytes" for other lengths.
  static CryptResult<KeyPairEd> createKeyPairEdFromSeed(std::span<const uint8_t> seed);
  // The private key is the clamped seed. "Seed must be 32 bytes" for other lengths.
  static CryptResult<KeyPairX> createKeyPairXFromSeed(std::span<const uint8_t> seed);

  // Public key objects holding exactly the given bytes (no derivation, no check).
  static PublicKey createPublicKeyEdFromSeed(std::span<const uint8_t> publicKeyBytes);
  static PublicKey createPublicKeyXFromSeed(std::span<const uint8_t> publicKeyBytes);
  // From the decoded concatenated form: ed = bytes 0-31, x = bytes 32 to the end. Shorter input
  // gives shorter (possibly empty) keys, which every later use rejects.
  static PublicKeys createPublicKeysFromConcat(std::span<const uint8_t> bytes);
  // Base64 of the Ed25519 public key followed by the X25519 public key (88 characters).
  static std::string concatPublicKeys(const PublicKey& ed, const PublicKey& x);

  // Base64 of the Ed25519 signature over the UTF-8 bytes of the text (88 characters).
  static CryptResult<std::string> createSignatureString(std::string_view text, const KeyPairEd& keyPair);
  // False for an invalid signature and for any malformed input (bad Base64, wrong lengths).
  static bool verifySignature(std::string_view text, std::string_view signature, const PublicKey& publicKey);

  // The raw 32-byte X25519 shared secret. Fails for a peer key of the wrong length and for a
  // small-order peer key whose exchange would give all zeros.
  static CryptResult<SecureBytes> sharedSecretWithKeyPairX(const KeyPairX& own, const PublicKey& remote);

  // SHA-256 over the low 8 bits of each element (password units hash like their Latin-1 bytes).
  template <std::ranges::input_range R>
  requires std::integral<std::ranges::range_value_t<R>>
  static SecureBytes hashSha256(const R& values) {
    SecureBytes low;
    for (auto v : values) low.push_back(static_cast<uint8_t>(v & 0xFF));
    return sha256Of(low);
  }
  // Base64 of hashSha256 of the UTF-16 code units (44 characters).
  static std::string hashSha256AsB64(std::span<const uint16_t> units);
  // Lower-case hexadecimal MD5 of the 32 public key bytes (the profile id).
  static std::string hashFromPublicKeyX(const PublicKey& publicKey);

 private:
  static SecureBytes sha256Of(const SecureBytes& bytes);
};

}  // namespace zelvor
