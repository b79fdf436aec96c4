// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ballot: checked against the voting (open, entitled, votes within the rules) and stored
// as the participant's ballot of the voting; a later ballot replaces the earlier one.
#include <nlohmann/json.hpp>

#include "message_outcome.h"
#include "signed_request.h"

namespace zelvor::sandbox {

class BallotMessages {
 public:
  // Sets changed when the ballot was stored.
  static MessageOutcome ballot(const SignedRequest& req, nlohmann::json& state, bool& changed);
};

}  // namespace zelvor::sandbox
