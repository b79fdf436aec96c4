// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages by which a participant comes to an event account and manages its keys: the
// deposited lot code (lot-code-request), redeeming a lot code into a participant id and
// credential (lot-request), registering keys with that credential (key-submission) and the key
// check (participant-details-request).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "message_outcome.h"
#include "sandbox_keys.h"
#include "signed_request.h"

namespace zelvor::sandbox {

class ParticipantMessages {
 public:
  static constexpr const char* tag = "ParticipantMessages";
  explicit ParticipantMessages(const SandboxKeys& keys);

  // Each sets changed when it changed the state, and out.actedFor to the participant an accepted
  // lot-request or key-submission acted for.
  MessageOutcome lotCodeRequest(const SignedRequest& req, nlohmann::json& state, bool& changed,
                                const std::string& origin) const;
  MessageOutcome lotRequest(const SignedRequest& req, nlohmann::json& state, bool& changed) const;
  MessageOutcome keySubmission(const SignedRequest& req, nlohmann::json& state, bool& changed) const;
  static MessageOutcome participantDetails(const SignedRequest& req, nlohmann::json& state);

 private:
  // The deposit's lot code as the fault "undecryptable" sends it (DepositFault): made once and
  // kept with the deposit, so that every reply carries the same cipher text.
  std::optional<std::string> foreignLotCode(nlohmann::json& deposit, bool& changed) const;

  const SandboxKeys& keys_;
};

}  // namespace zelvor::sandbox
