// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the server says about a registered participant (`Participant-Data`).
#include <optional>
#include <string>

#include "utils/value/value.h"

namespace zelvor {

struct ParticipantData {
  static constexpr const char* tag = "ParticipantData";

  // The participant's registered concatenated public keys (Base64), trimmed.
  std::string publicKey;

  // `public_key` must be present and a text; otherwise nothing, with the failure in *error
  // (logged when error is nullptr). The caller treats that as a failed registration check.
  static std::optional<ParticipantData> fromMap(const Value& map, std::string* error = nullptr);
};

}  // namespace zelvor
