// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small wrappers over OpenSSL 3 (EVP): random bytes, digests, HMAC, AES-256-CBC, hex and Base64.
// None of them throws and none of them logs; failures come back as an empty optional or false.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/crypt/secure_bytes.h"

namespace zelvor::crypto {

using ByteSpan = std::span<const uint8_t>;

inline ByteSpan asBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// n bytes from the platform's cryptographically secure source (RAND_bytes); absent on failure.
std::optional<SecureBytes> randomBytes(std::size_t n);

Bytes sha256(ByteSpan data);
// The same digest kept in a wiped buffer, for digests that serve as keys.
SecureBytes sha256Secret(ByteSpan data);
Bytes md5(ByteSpan data);
Bytes hmacSha256(ByteSpan key, ByteSpan data);

// AES-256-CBC with PKCS#7 padding. The key must be 32 bytes and the IV 16 bytes, else absent.
std::optional<Bytes> aes256CbcEncrypt(ByteSpan key, ByteSpan iv, ByteSpan plain);
// Absent on a wrong key or IV length, a cipher text that is not a whole number of blocks, or a
// bad padding.
std::optional<SecureBytes> aes256CbcDecrypt(ByteSpan key, ByteSpan iv, ByteSpan cipher);

// Constant-time comparison; false when the lengths differ.
bool equalConstantTime(ByteSpan a, ByteSpan b);

// Lower-case hexadecimal.
std::string hex(ByteSpan data);

// Base64, standard alphabet with "=" padding (RFC 4648 section 4).
std::string base64Encode(ByteSpan data);
// Encodes a secret; the text is kept in a wiped buffer.
SecureBytes base64EncodeSecret(ByteSpan data);
// Strict: the length must be a multiple of 4, only the standard alphabet is allowed, and "="
// only as the last one or two characters. White space anywhere (also around the text) is
// rejected: callers trim first. Unused low bits of the last character are ignored.
std::optional<Bytes> base64Decode(std::string_view text);
std::optional<SecureBytes> base64DecodeSecret(std::string_view text);

}  // namespace zelvor::crypto
