// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/crypt/my_aes_crypt.h"

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"
#include "utils/log.h"

namespace zelvor {

namespace {

// Lengths of the wrapped-key format: key, nonce (the CBC IV), HMAC and AES block.
constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kNonceLength = 16;
constexpr std::size_t kMacLength = 32;
constexpr std::size_t kBlockLength = 16;

// The same text covers both a blob too short for nonce and MAC and an actual MAC mismatch.
const char* const kMacError = "SecretBox has wrong message authentication code (MAC)";

// The message key SHA-256(shared secret), passed on as its Base64 text.
CryptResult<SecureBytes> messageKeyB64(const KeyPairX& own, const PublicKey& remote) {
  // Key chain: X25519 shared secret, then SHA-256, then Base64 text. The text form is needed
  // because _aesEncryptSteelWithPwd and _aesDecryptSteelWithPwd take a Base64 key and decode it
  // again.
  auto secret = MyEcCrypt::sharedSecretWithKeyPairX(own, remote);
  if (!secret) return CryptResult<SecureBytes>::failure(secret.error());
  SecureBytes key = crypto::sha256Secret(*secret);
  return CryptResult<SecureBytes>::success(crypto::base64EncodeSecret(key));
}

}  // namespace

const MyAesCrypt::Algorithm& MyAesCrypt::algorithm() {
  // Built once on first call and returned by reference from then on.
  static const Algorithm kAlgorithm{"AES-256-CBC/PKCS7 + HMAC-SHA-256", kKeyLength, kNonceLength, kMacLength,
                                    kBlockLength};
  return kAlgorithm;
}

CryptResult<Bytes> MyAesCrypt::encryptKey(std::span<const uint8_t> clear,
                                          std::span<const uint16_t> password) {
  SecureBytes key = MyEcCrypt::hashSha256(password);
  return _encryptKey(clear, key);
}

CryptResult<SecureBytes> MyAesCrypt::decryptKey(std::span<const uint8_t> blob,
                                                std::span<const uint16_t> password) {
  SecureBytes key = MyEcCrypt::hashSha256(password);
  return _decryptKey(blob, key);
}

CryptResult<Bytes> MyAesCrypt::_encryptKey(std::span<const uint8_t> clear, std::span<const uint8_t> key) {
  using R = CryptResult<Bytes>;
  if (key.size() != kKeyLength) return R::failure("Invalid secret key length");
  // A fresh random nonce for each wrap; it serves as the CBC IV.
  auto nonce = crypto::randomBytes(kNonceLength);
  if (!nonce) return R::failure("No random bytes available");
  auto cipher = crypto::aes256CbcEncrypt(key, *nonce, clear);
  if (!cipher) return R::failure("Encryption failed");
  // The HMAC uses the same key as AES and is taken over the cipher text alone.
  Bytes mac = crypto::hmacSha256(key, *cipher);
  if (mac.size() != kMacLength) return R::failure("Encryption failed");
  // Laid out as nonce, MAC, cipher text, the offsets _decryptKey reads. For example, 32 clear
  // bytes give 48 bytes of cipher text and a 96-byte blob.
  Bytes blob = nonce->toBytes();
  blob.insert(blob.end(), mac.begin(), mac.end());
  blob.insert(blob.end(), cipher->begin(), cipher->end());
  return R::success(std::move(blob));
}

CryptResult<SecureBytes> MyAesCrypt::_decryptKey(std::span<const uint8_t> blob,
                                                 std::span<const uint8_t> key) {
  using R = CryptResult<SecureBytes>;
  if (key.size() != kKeyLength) return R::failure("Invalid secret key length");
  // A 48-byte blob passes here with an empty cipher text; its MAC is checked over nothing and the
  // decryption then refuses it as "Invalid padding".
  if (blob.size() < kNonceLength + kMacLength) return R::failure(kMacError);
  const auto nonce = blob.first(kNonceLength);
  const auto mac = blob.subspan(kNonceLength, kMacLength);
  const auto cipher = blob.subspan(kNonceLength + kMacLength);
  const Bytes expected = crypto::hmacSha256(key, cipher);
  // The MAC is verified before any decryption, so padding is only examined for authenticated data.
  if (!crypto::equalConstantTime(expected, mac)) return R::failure(kMacError);
  if (cipher.size() % kBlockLength != 0) {
    return R::failure("Invalid cipherText length: " + std::to_string(cipher.size()));
  }
  auto clear = crypto::aes256CbcDecrypt(key, nonce, cipher);
  if (!clear) return R::failure("Invalid padding");
  return R::success(std::move(*clear));
}

std::optional<std::string> MyAesCrypt::aesCreateIV() {
  auto iv = crypto::randomBytes(kBlockLength);
  if (!iv) return std::nullopt;
  return crypto::base64Encode(*iv);
}

CryptResult<std::string> MyAesCrypt::encryptMessage(const KeyPairX& own, std::string_view clearText,
                                                    const PublicKey& remote) {
  // A new random IV per message; its Base64 text is both the decryption input and the prefix of
  // the result.
  auto iv = aesCreateIV();
  if (!iv) return CryptResult<std::string>::failure("No random bytes available");
  auto ct = _aesEncryptSteelWithEc(*iv, own, clearText, remote);
  if (!ct) return ct;
  // Result form: IV text, ":", Base64 cipher text.
  return CryptResult<std::string>::success(*iv + ":" + *ct);
}

CryptResult<std::string> MyAesCrypt::decryptMessage(const KeyPairX& own, std::string_view cipherText,
                                                    const PublicKey& remote) {
  // This failure is logged here because it returns before _aesDecryptSteelWithPwd, which logs its
  // own failures.
  const auto first = cipherText.find(':');
  if (first == std::string_view::npos) {
    auto r = CryptResult<std::string>::failure("Invalid cipher text: no IV");
    logDecryptError(r.error());
    return r;
  }
  const auto last = cipherText.rfind(':');
  // The IV is the text before the first ":" and the cipher text the part after the last ":"; e.g.
  // "A:B:C" reads IV "A" and cipher text "C".
  return _aesDecryptSteelWithEc(cipherText.substr(0, first), own, cipherText.substr(last + 1), remote);
}

CryptResult<std::string> MyAesCrypt::_aesEncryptSteelWithEc(std::string_view ivText, const KeyPairX& own,
                                                            std::string_view clearText,
                                                            const PublicKey& remote) {
  auto keyB64 = messageKeyB64(own, remote);
  if (!keyB64) return CryptResult<std::string>::failure(keyB64.error());
  return _aesEncryptSteelWithPwd(keyB64->view(), ivText, clearText);
}

CryptResult<std::string> MyAesCrypt::_aesDecryptSteelWithEc(std::string_view ivText, const KeyPairX& own,
                                                            std::string_view cipherTextB64,
                                                            const PublicKey& remote) {
  auto keyB64 = messageKeyB64(own, remote);
  if (!keyB64) {
    // Logged here for the same reason: this path never reaches _aesDecryptSteelWithPwd's logging.
    logDecryptError(keyB64.error());
    return CryptResult<std::string>::failure(keyB64.error());
  }
  return _aesDecryptSteelWithPwd(keyB64->view(), ivText, cipherTextB64);
}

CryptResult<std::string> MyAesCrypt::_aesEncryptSteelWithPwd(std::string_view keyB64, std::string_view ivText,
                                                             std::string_view clearText) {
  using R = CryptResult<std::string>;
  // The key is decoded into a wiped buffer; any length other than 32 bytes is refused.
  auto key = crypto::base64DecodeSecret(keyB64);
  if (!key || key->size() != kKeyLength) return R::failure("Invalid secret key length");
  auto iv = crypto::base64Decode(ivText);
  if (!iv || iv->size() != kBlockLength) return R::failure("Invalid IV");
  // Non-UTF-8 clear text is refused before encryption, matching the UTF-8 check on decryption.
  if (!isValidUtf8(clearText)) return R::failure("Invalid UTF-8 in the clear text");
  auto cipher = crypto::aes256CbcEncrypt(*key, *iv, crypto::asBytes(clearText));
  if (!cipher) return R::failure("Encryption failed");
  return R::success(crypto::base64Encode(*cipher));
}

CryptResult<std::string> MyAesCrypt::_aesDecryptSteelWithPwd(std::string_view keyB64, std::string_view ivText,
                                                             std::string_view cipherTextB64) {
  using R = CryptResult<std::string>;
  // Every failure below is logged once and then returned.
  auto fail = [](std::string error) {
    logDecryptError(error);
    return R::failure(std::move(error));
  };
  auto key = crypto::base64DecodeSecret(keyB64);
  if (!key || key->size() != kKeyLength) return fail("Invalid secret key length");
  auto iv = crypto::base64Decode(ivText);
  if (!iv || iv->size() != kBlockLength) return fail("Invalid IV");
  auto cipher = crypto::base64Decode(cipherTextB64);
  if (!cipher) return fail("Invalid Base64 in the cipher text");
  // An empty cipher text or a partial block is reported with its byte count, e.g. 20 bytes gives
  // "Invalid cipherText length: 20".
  if (cipher->empty() || cipher->size() % kBlockLength != 0) {
    return fail("Invalid cipherText length: " + std::to_string(cipher->size()));
  }
  auto clear = crypto::aes256CbcDecrypt(*key, *iv, *cipher);
  if (!clear) return fail("Invalid padding");
  // Even with correct padding, clear text that is not UTF-8 is reported as an error.
  if (!isValidUtf8(clear->view())) return fail("Invalid UTF-8 in the clear text");
  return R::success(std::string(clear->view()));
}

void MyAesCrypt::logDecryptError(const std::string& error) {
  // Every logged decryption failure carries this prefix, including those from decryptMessage and
  // _aesDecryptSteelWithEc.
  Log::w(kTag, "_aesDecryptSteelWithPwd: error: " + error);
}

}  // namespace zelvor
