// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KeyData: the participant as a server's key service reports them in its JSON status record.
// The credential is a secret: it lives in a wiped buffer and is never logged.
#include <optional>
#include <string>

#include "utils/crypt/secure_bytes.h"
#include "utils/value/value.h"

namespace zelvor {

struct KeyData {
  std::string participantId;
  std::string profileId;
  std::optional<SecureBytes> credential;
  std::optional<std::string> participantStatus;
  std::optional<std::string> urlLogout;
  std::optional<std::string> urlRegister;
  std::optional<std::string> urlRenewal;

  // Nothing unless participant_id is a text and profile an object (a profile without id
  // gives the profile id "null"). A present optional field of another type than text gives
  // nothing as well (*wrongType set), so a malformed record is told from a partial one.
  static std::optional<KeyData> fromMap(const Value::Map& record, bool* wrongType = nullptr);
};

}  // namespace zelvor
