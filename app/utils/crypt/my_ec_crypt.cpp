// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/crypt/my_ec_crypt.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <memory>

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/ed25519_signing_key.h"
#include "utils/log.h"

namespace zelvor {

namespace {

// Deleters so that keys and contexts are freed on each early return below.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kSignatureLength = 64;

// The newest OpenSSL error as text (never contains key material); clears the queue.
std::string opensslError(const char* fallback) {
  // ERR_get_error takes the first queued code; the rest of the queue is cleared so a later call
  // does not report a stale error.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char buf[256];
  // Writes at most sizeof buf bytes, terminator included.
  ERR_error_string_n(code, buf, sizeof buf);
  return std::string(fallback) + " (" + buf + ")";
}

Pkey privateKey(int type, std::span<const uint8_t> raw) {
  // The returned owner is null when OpenSSL refuses the raw bytes.
  return Pkey(EVP_PKEY_new_raw_private_key(type, nullptr, raw.data(), raw.size()));
}

bool rawPublicKey(EVP_PKEY* key, Bytes& out) {
  std::size_t len = kKeyLength;
  out.assign(kKeyLength, 0);
  // len is in/out: OpenSSL needs the buffer size and writes back the key length, which must be 32.
  if (EVP_PKEY_get_raw_public_key(key, out.data(), &len) != 1 || len != kKeyLength) return false;
  return true;
}

void clamp(SecureBytes& k) {
  // Clears the low 3 bits of byte 0 and the top bit of byte 31, then sets bit 6 of byte 31, e.g.
  // 0xFF becomes 0xF8 and 0x7F, and a byte 31 of 0x00 becomes 0x40.
  k[0] &= 248;
  k[31] &= 127;
  k[31] |= 64;
}

const uint8_t* nonNull(std::string_view s) {
  static const uint8_t kEmpty = 0;
  // Gives empty text a valid pointer with length 0, as for signing and verifying.
  return s.empty() ? &kEmpty : reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace

std::optional<KeyPairEd> MyEcCrypt::createKeyPairEd() {
  // A random seed goes through the FromSeed path; either failure is logged and turned into absent.
  auto seed = crypto::randomBytes(kKeyLength);
  if (!seed) {
    Log::e(kTag, "createKeyPairEd; error: " + opensslError("no random bytes"));
    return std::nullopt;
  }
  auto pair = createKeyPairEdFromSeed(*seed);
  if (!pair) {
    Log::e(kTag, "createKeyPairEd; error: " + pair.error());
    return std::nullopt;
  }
  return std::move(pair).value();
}

std::optional<KeyPairX> MyEcCrypt::createKeyPairX() {
  auto seed = crypto::randomBytes(kKeyLength);
  if (!seed) {
    Log::e(kTag, "createKeyPairX; error: " + opensslError("no random bytes"));
    return std::nullopt;
  }
  auto pair = createKeyPairXFromSeed(*seed);
  if (!pair) {
    Log::e(kTag, "createKeyPairX; error: " + pair.error());
    return std::nullopt;
  }
  return std::move(pair).value();
}

CryptResult<KeyPairEd> MyEcCrypt::createKeyPairEdFromSeed(std::span<const uint8_t> seed) {
  if (seed.size() != kKeyLength) return CryptResult<KeyPairEd>::failure("Seed must have 32 bytes");
  // The Ed25519 seed is handed to OpenSSL as it is, without clamping.
  Pkey key = privateKey(EVP_PKEY_ED25519, seed);
  KeyPairEd pair;
  if (!key || !rawPublicKey(key.get(), pair.publicKey.bytes)) {
    return CryptResult<KeyPairEd>::failure(opensslError("Ed25519 key creation failed"));
  }
  pair.privateKey = SecureBytes(seed);
  pair.publicKey.kind = KeyKind::Ed25519;
  // The key just made is kept for signing.
  pair.signingKey = Ed25519SigningKey::adopt(key.release(), seed);
  return CryptResult<KeyPairEd>::success(std::move(pair));
}

CryptResult<KeyPairX> MyEcCrypt::createKeyPairXFromSeed(std::span<const uint8_t> seed) {
  if (seed.size() != kKeyLength) return CryptResult<KeyPairX>::failure("Seed must be 32 bytes");
  KeyPairX pair;
  pair.privateKey = SecureBytes(seed);
  // Clamped before OpenSSL sees it, so the stored private key is the clamped form that derives the
  // public key.
  clamp(pair.privateKey);
  Pkey key = privateKey(EVP_PKEY_X25519, pair.privateKey);
  if (!key || !rawPublicKey(key.get(), pair.publicKey.bytes)) {
    return CryptResult<KeyPairX>::failure(opensslError("X25519 key creation failed"));
  }
  pair.publicKey.kind = KeyKind::X25519;
  return CryptResult<KeyPairX>::success(std::move(pair));
}

PublicKey MyEcCrypt::createPublicKeyEdFromSeed(std::span<const uint8_t> publicKeyBytes) {
  // The bytes are copied as they are, with no length check.
  return PublicKey{Bytes(publicKeyBytes.begin(), publicKeyBytes.end()), KeyKind::Ed25519};
}

PublicKey MyEcCrypt::createPublicKeyXFromSeed(std::span<const uint8_t> publicKeyBytes) {
  return PublicKey{Bytes(publicKeyBytes.begin(), publicKeyBytes.end()), KeyKind::X25519};
}

PublicKeys MyEcCrypt::createPublicKeysFromConcat(std::span<const uint8_t> bytes) {
  // Splits after at most 32 bytes: 64 bytes give 0-31 and 32-63; 20 bytes give all 20 to ed and
  // nothing to x; 70 bytes give x 38.
  const std::size_t split = std::min(bytes.size(), kKeyLength);
  return PublicKeys{createPublicKeyEdFromSeed(bytes.first(split)),
                    createPublicKeyXFromSeed(bytes.subspan(split))};
}

std::string MyEcCrypt::concatPublicKeys(const PublicKey& ed, const PublicKey& x) {
  // Ed bytes then X bytes, without length checks; Base64-decoding the result and passing it to
  // createPublicKeysFromConcat splits it back.
  Bytes all = ed.bytes;
  all.insert(all.end(), x.bytes.begin(), x.bytes.end());
  return crypto::base64Encode(all);
}

CryptResult<std::string> MyEcCrypt::createSignatureString(std::string_view text, const KeyPairEd& keyPair) {
  using R = CryptResult<std::string>;
  if (keyPair.privateKey.size() != kKeyLength) return R::failure("Invalid private key length");
  // The cached key is used only when it was made from the current seed; otherwise the key is
  // derived again below.
  if (keyPair.signingKey && keyPair.signingKey->madeFrom(keyPair.privateKey)) {
    std::array<uint8_t, kSignatureLength> sig{};
    if (!keyPair.signingKey->sign(text, sig)) return R::failure(opensslError("Ed25519 signing failed"));
    // 64 signature bytes give 88 Base64 characters.
    return R::success(crypto::base64Encode(sig));
  }
  Pkey key = privateKey(EVP_PKEY_ED25519, keyPair.privateKey);
  MdCtx ctx(EVP_MD_CTX_new());
  // Ed25519 requires a null digest and signs in one shot with EVP_DigestSign.
  if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return R::failure(opensslError("Ed25519 signing failed"));
  }
  Bytes sig(kSignatureLength);
  std::size_t len = sig.size();
  if (EVP_DigestSign(ctx.get(), sig.data(), &len, nonNull(text), text.size()) != 1 ||
      len != kSignatureLength) {
    return R::failure(opensslError("Ed25519 signing failed"));
  }
  return R::success(crypto::base64Encode(sig));
}

bool MyEcCrypt::verifySignature(std::string_view text, std::string_view signature,
                                const PublicKey& publicKey) {
  if (publicKey.bytes.size() != kKeyLength) return false;
  auto sig = crypto::base64Decode(signature);
  if (!sig || sig->size() != kSignatureLength) return false;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.bytes.data(), kKeyLength));
  MdCtx ctx(EVP_MD_CTX_new());
  bool ok = key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
            EVP_DigestVerify(ctx.get(), sig->data(), sig->size(), nonNull(text), text.size()) == 1;
  // A failed verification leaves entries in the OpenSSL error queue; clearing them keeps them out
  // of a later opensslError message.
  ERR_clear_error();
  return ok;
}

CryptResult<SecureBytes> MyEcCrypt::sharedSecretWithKeyPairX(const KeyPairX& own, const PublicKey& remote) {
  using R = CryptResult<SecureBytes>;
  if (own.privateKey.size() != kKeyLength) return R::failure("Invalid private key length");
  if (remote.bytes.size() != kKeyLength) return R::failure("Invalid public key length");
  Pkey mine = privateKey(EVP_PKEY_X25519, own.privateKey);
  Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, remote.bytes.data(), kKeyLength));
  if (!mine || !peer) return R::failure(opensslError("X25519 key exchange failed"));
  PkeyCtx ctx(EVP_PKEY_CTX_new(mine.get(), nullptr));
  SecureBytes secret(kKeyLength);
  std::size_t len = secret.size();
  // OpenSSL refuses an all-zero result (a small-order peer key) here.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), secret.data(), &len) != 1 || len != kKeyLength) {
    return R::failure(opensslError("X25519 key exchange failed"));
  }
  // An all-zero secret is refused even when the derive step succeeded.
  if (crypto::equalConstantTime(secret, SecureBytes(kKeyLength))) {
    return R::failure("X25519 key exchange failed (small-order public key)");
  }
  return R::success(std::move(secret));
}

std::string MyEcCrypt::hashSha256AsB64(std::span<const uint16_t> units) {
  // SHA-256 of the units, as 44 Base64 characters.
  return crypto::base64Encode(hashSha256(units));
}

std::string MyEcCrypt::hashFromPublicKeyX(const PublicKey& publicKey) {
  // MD5 of the raw public key bytes as 32 lower-case hex characters; no length or kind check.
  return crypto::hex(crypto::md5(publicKey.bytes));
}

SecureBytes MyEcCrypt::sha256Of(const SecureBytes& bytes) {
  return crypto::sha256Secret(bytes);
}

}  // namespace zelvor
