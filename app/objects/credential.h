// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What decrypting a lot content gives: the participant's identifier and the credential, or
// the failure text. The credential is a secret: kept in wiped memory, never logged.
#include <optional>
#include <string>

#include "utils/crypt/secure_bytes.h"

namespace zelvor {

struct Credential {
  static constexpr const char* tag = "Credential";

  std::optional<std::string> participantId;
  std::optional<SecureBytes> credential;  // UTF-8
  std::optional<std::string> error;

  static Credential failure(std::string text) {
    Credential c;
    c.error = std::move(text);
    return c;
  }
};

}  // namespace zelvor
