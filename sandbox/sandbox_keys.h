// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sandbox's own key pairs: the server's Ed25519 (reply signatures) and X25519 (message
// cipher) keys, and the organiser's ("depositor") pair that encrypts deposited lot codes.
// Kept in keys.json (mode 0600) in the data folder.
#include <filesystem>
#include <optional>
#include <string>

#include "utils/crypt/key_pair.h"

namespace zelvor::sandbox {

class SandboxKeys {
 public:
  static constexpr const char* tag = "SandboxKeys";
  static constexpr const char* kFileName = "keys.json";

  KeyPairEd serverEd;
  KeyPairX serverX;
  KeyPairEd depositorEd;
  KeyPairX depositorX;

  // Reads keys.json, or makes new keys and writes it when it does not exist.
  static std::optional<SandboxKeys> loadOrCreate(const std::filesystem::path& dir);
  static std::optional<SandboxKeys> load(const std::filesystem::path& dir);

  // Base64 of the Ed25519 public key followed by the X25519 public key.
  std::string serverPublicKeys() const;
  std::string depositorPublicKeys() const;
};

}  // namespace zelvor::sandbox
