// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sandbox's local certificate authority: an ECDSA P-256 CA key with a self-signed CA
// certificate (ca.pem, the file a client trusts through ZELVOR_CA_FILE) and a server key and
// certificate for localhost, 127.0.0.1 and ::1 (server.pem, server-key.pem).
#include <filesystem>
#include <string>

namespace zelvor::sandbox {

class SandboxCa {
 public:
  static constexpr const char* tag = "SandboxCa";
  static constexpr const char* kCaCert = "ca.pem";
  static constexpr const char* kCaKey = "ca-key.pem";
  static constexpr const char* kServerCert = "server.pem";
  static constexpr const char* kServerKey = "server-key.pem";

  // Makes whatever is missing; existing files are kept. False on any failure (logged).
  static bool ensure(const std::filesystem::path& dir);
};

}  // namespace zelvor::sandbox
