// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/crypt/crypto_primitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace zelvor::crypto {

namespace {

// Deleter for the AES functions' context, so it is freed on each of their early returns.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The written length is not checked; each caller sizes out for its digest (32 for SHA-256, 16 for
// MD5) and returns an empty vector when this fails.
bool digest(const EVP_MD* md, ByteSpan data, uint8_t* out) {
  unsigned int len = 0;
  return EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) == 1;
}

constexpr char kB64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives 0-63 for the standard alphabet and -1 for anything else, including "=" and white space,
// which the decoder turns into a failure.
int b64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

template <typename Out>
void b64EncodeInto(ByteSpan data, Out& out) {
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Three bytes are packed into 24 bits and read as four 6-bit indices, e.g. "Man" (0x4D 0x61
    // 0x6E) gives indices 19, 22, 5 and 46, which is "TWFu".
    uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out.push_back(kB64Alphabet[(n >> 18) & 63]);
    out.push_back(kB64Alphabet[(n >> 12) & 63]);
    out.push_back(kB64Alphabet[(n >> 6) & 63]);
    out.push_back(kB64Alphabet[n & 63]);
  }
  std::size_t rest = data.size() - i;
  // One leftover byte gives two characters, the second with 4 zero bits, plus "==", e.g. 0x4D
  // gives "TQ=="; two leftover bytes give three characters and one "=".
  if (rest == 1) {
    uint32_t n = uint32_t{data[i]} << 16;
    out.push_back(kB64Alphabet[(n >> 18) & 63]);
    out.push_back(kB64Alphabet[(n >> 12) & 63]);
    out.push_back('=');
    out.push_back('=');
  } else if (rest == 2) {
    uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
    out.push_back(kB64Alphabet[(n >> 18) & 63]);
    out.push_back(kB64Alphabet[(n >> 12) & 63]);
    out.push_back(kB64Alphabet[(n >> 6) & 63]);
    out.push_back('=');
  }
}

template <typename Out>
bool b64DecodeInto(std::string_view text, Out& out) {
  if (text.size() % 4 != 0) return false;
  // An upper bound; padding can only shorten the result.
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    if (last) {
      // Padding is looked for only in the last group of four, and position 2 counts only when
      // position 3 is also "=". Any other "=" reaches b64Value and fails.
      if (text[i + 3] == '=') pad = (text[i + 2] == '=') ? 2 : 1;
    }
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      int v = 0;
      // Padding positions add zero bits, so n still holds 24 bits after four steps.
      if (k >= 4 - pad) {
        v = 0;  // the padding itself
      } else {
        v = b64Value(text[i + k]);
        if (v < 0) return false;  // includes a "=" anywhere else
      }
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    // Padding of two gives one byte and padding of one gives two. For "TQ==", n is 0x4D0000, which
    // gives the single byte 0x4D. "TR==" gives the same byte, because the low bits of the last
    // real character are dropped.
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return true;
}

}  // namespace

std::optional<SecureBytes> randomBytes(std::size_t n) {
  SecureBytes out(n);
  // A zero count returns an empty buffer without calling RAND_bytes.
  if (n == 0) return out;
  // RAND_bytes takes an int count, so larger requests are refused rather than truncated.
  if (n > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  if (RAND_bytes(out.data(), static_cast<int>(n)) != 1) return std::nullopt;
  return out;
}

Bytes sha256(ByteSpan data) {
  Bytes out(32);
  if (!digest(EVP_sha256(), data, out.data())) return {};
  return out;
}

SecureBytes sha256Secret(ByteSpan data) {
  SecureBytes out(32);
  if (!digest(EVP_sha256(), data, out.data())) return {};
  return out;
}

Bytes md5(ByteSpan data) {
  Bytes out(16);
  if (!digest(EVP_md5(), data, out.data())) return {};
  return out;
}

Bytes hmacSha256(ByteSpan key, ByteSpan data) {
  Bytes out(32);
  unsigned int len = 0;
  // HMAC takes the key length as an int.
  if (key.size() > static_cast<std::size_t>(INT_MAX)) return {};
  // A zero-length key must still be a valid pointer for HMAC.
  static const uint8_t kEmpty = 0;
  const uint8_t* k = key.empty() ? &kEmpty : key.data();
  if (HMAC(EVP_sha256(), k, static_cast<int>(key.size()), data.data(), data.size(), out.data(), &len) ==
          nullptr ||
      len != 32) {
    return {};
  }
  return out;
}

std::optional<Bytes> aes256CbcEncrypt(ByteSpan key, ByteSpan iv, ByteSpan plain) {
  if (key.size() != 32 || iv.size() != 16) return std::nullopt;
  // PKCS#7 adds 1 to 16 bytes, and the output length is an int, so the input leaves room below
  // INT_MAX. For example, 5 plain bytes give 16 bytes of cipher text and 16 give 32.
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - 32) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
    return std::nullopt;
  }
  Bytes out(plain.size() + 16);
  int len1 = 0;
  int len2 = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &len1, plain.data(), static_cast<int>(plain.size())) != 1) {
    return std::nullopt;
  }
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) return std::nullopt;
  // Trims the one-block margin down to what OpenSSL actually wrote.
  out.resize(static_cast<std::size_t>(len1 + len2));
  return out;
}

std::optional<SecureBytes> aes256CbcDecrypt(ByteSpan key, ByteSpan iv, ByteSpan cipher) {
  if (key.size() != 32 || iv.size() != 16) return std::nullopt;
  // Empty input and partial blocks are refused before OpenSSL is called.
  if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
  if (cipher.size() > static_cast<std::size_t>(INT_MAX) - 32) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
    return std::nullopt;
  }
  SecureBytes out(cipher.size() + 16);
  int len1 = 0;
  int len2 = 0;
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &len1, cipher.data(), static_cast<int>(cipher.size())) != 1) {
    return std::nullopt;
  }
  // The final step checks the PKCS#7 padding, so a wrong key or corrupted data usually ends here
  // as absent.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) return std::nullopt;
  out.resize(static_cast<std::size_t>(len1 + len2));
  return out;
}

bool equalConstantTime(ByteSpan a, ByteSpan b) {
  if (a.size() != b.size()) return false;
  // Two empty spans are equal, and CRYPTO_memcmp is not given their possibly null pointers.
  if (a.empty()) return true;
  // CRYPTO_memcmp's running time depends on the length only, not on where the bytes differ.
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hex(ByteSpan data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    // High nibble first: 0xAB gives "ab".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string base64Encode(ByteSpan data) {
  std::string out;
  // Four characters for each started group of three bytes, e.g. 5 bytes reserve (5+2)/3*4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  b64EncodeInto(data, out);
  return out;
}

SecureBytes base64EncodeSecret(ByteSpan data) {
  SecureBytes out;
  out.reserve((data.size() + 2) / 3 * 4);
  b64EncodeInto(data, out);
  return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
  Bytes out;
  if (!b64DecodeInto(text, out)) return std::nullopt;
  return out;
}

std::optional<SecureBytes> base64DecodeSecret(std::string_view text) {
  SecureBytes out;
  if (!b64DecodeInto(text, out)) return std::nullopt;
  return out;
}

}  // namespace zelvor::crypto
