// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Password-based key wrapping and the message cipher spoken with a voting server.
//
// Wrapped key (bytes): nonce (16, the CBC IV) | HMAC-SHA-256 of the cipher text (32) |
// AES-256-CBC/PKCS#7 cipher text (16 x n). The AES and HMAC key is one 32-byte key; for a
// password it is SHA-256 of the low 8 bits of each UTF-16 unit.
//
// Message cipher text (text): Base64(16-byte IV) ":" Base64(AES-256-CBC/PKCS#7 of the UTF-8 text)
// under SHA-256 of the X25519 shared secret. No MAC.
//
// Stateless; synchronous; never throws; failures carry an error text without secrets.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/crypt/crypt_result.h"
#include "utils/crypt/key_pair.h"
#include "utils/crypt/secure_bytes.h"

namespace zelvor {

class MyAesCrypt {
 public:
  static constexpr const char* kTag = "MyAesCrypt - ";

  // The cipher of the wrapped-key format.
  struct Algorithm {
    const char* name;
    std::size_t keyLength;
    std::size_t nonceLength;
    std::size_t macLength;
    std::size_t blockLength;
  };
  static const Algorithm& algorithm();

  // Wraps with the key SHA-256(low 8 bits of each password unit).
  static CryptResult<Bytes> encryptKey(std::span<const uint8_t> clear, std::span<const uint16_t> password);
  static CryptResult<SecureBytes> decryptKey(std::span<const uint8_t> blob,
                                             std::span<const uint16_t> password);
  // "Invalid secret key length" unless the key has 32 bytes.
  static CryptResult<Bytes> _encryptKey(std::span<const uint8_t> clear, std::span<const uint8_t> key);
  // In this order: "Invalid secret key length"; "SecretBox has wrong message authentication code
  // (MAC)" (also for a blob too short to hold nonce and MAC); "Invalid cipherText length: " + n;
  // "Invalid padding".
  static CryptResult<SecureBytes> _decryptKey(std::span<const uint8_t> blob, std::span<const uint8_t> key);

  // Base64 of 16 random bytes (24 characters); absent if the random source fails.
  static std::optional<std::string> aesCreateIV();

  static CryptResult<std::string> encryptMessage(const KeyPairX& own, std::string_view clearText,
                                                 const PublicKey& remote);
  // Failures are logged as a warning ("_aesDecryptSteelWithPwd: error: " + error).
  static CryptResult<std::string> decryptMessage(const KeyPairX& own, std::string_view cipherText,
                                                 const PublicKey& remote);

  // Derive the message key SHA-256(X25519 shared secret) and call the next two.
  static CryptResult<std::string> _aesEncryptSteelWithEc(std::string_view ivText, const KeyPairX& own,
                                                         std::string_view clearText, const PublicKey& remote);
  static CryptResult<std::string> _aesDecryptSteelWithEc(std::string_view ivText, const KeyPairX& own,
                                                         std::string_view cipherTextB64,
                                                         const PublicKey& remote);
  // AES-256-CBC/PKCS#7 with the Base64-decoded 32-byte key and 16-byte IV. Encryption returns
  // the cipher text as Base64; decryption takes Base64 and returns the UTF-8 clear text.
  static CryptResult<std::string> _aesEncryptSteelWithPwd(std::string_view keyB64, std::string_view ivText,
                                                          std::string_view clearText);
  static CryptResult<std::string> _aesDecryptSteelWithPwd(std::string_view keyB64, std::string_view ivText,
                                                          std::string_view cipherTextB64);

 private:
  static void logDecryptError(const std::string& error);
};

}  // namespace zelvor
