// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One option of a voting.
#include <cstdint>
#include <optional>
#include <string>

#include "objects/client_data.h"
#include "objects/voting_comment.h"
#include "utils/value/value.h"

namespace zelvor {

struct VotingOption {
  static constexpr const char* tag = "VotingOption";

  // Text of `id`; a missing `id` gives "null".
  std::string id;
  std::string name;
  ClientData clientData;
  // Made by the client from the voting's comment rules.
  std::optional<VotingComment> comment;
  // Set by the participant: 1 chosen / yes, 0 no, a resistance level, -100 abstention.
  std::optional<int64_t> vote;

  // Nothing for a record that is no map, whose `name` is missing or no text, whose `id` is a
  // list or map, or whose client data cannot be read; the failure goes to *error (logged when
  // error is nullptr).
  static std::optional<VotingOption> fromMap(const Value& map, std::string* error = nullptr);
};

}  // namespace zelvor
