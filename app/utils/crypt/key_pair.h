// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key material of a profile: Ed25519 key pairs sign, X25519 key pairs exchange keys.
#include <cstdint>
#include <memory>

#include "utils/crypt/secure_bytes.h"

namespace zelvor {

class Ed25519SigningKey;

enum class KeyKind { Ed25519, X25519 };

// 32 public key bytes and their kind, taken as they are (no check).
struct PublicKey {
  Bytes bytes;
  KeyKind kind = KeyKind::Ed25519;
  friend bool operator==(const PublicKey&, const PublicKey&) = default;
};

// Private key: the 32-byte seed. signingKey is the key made ready for signing from that seed
// (set when the pair is made from its seed; copies share it); signing derives the key again
// when it is absent or was made from other seed bytes.
struct KeyPairEd {
  SecureBytes privateKey;
  PublicKey publicKey{{}, KeyKind::Ed25519};
  std::shared_ptr<const Ed25519SigningKey> signingKey;
};

// Private key: 32 bytes in clamped form (byte 0 & 248; byte 31 & 127 | 64).
struct KeyPairX {
  SecureBytes privateKey;
  PublicKey publicKey{{}, KeyKind::X25519};
};

// The two public keys of the concatenated form ("Ed": bytes 0-31, "X": bytes 32-63).
struct PublicKeys {
  PublicKey ed;
  PublicKey x;
};

}  // namespace zelvor
