// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protocol's read requests: server details, groups, events, event details, voting lists
// and voting details. None of them changes the state (it is taken without const only because
// looking up a missing section inserts it, as nlohmann::json does; such a change is never written).
#include <nlohmann/json.hpp>
#include <string>

#include "listed_server.h"
#include "message_outcome.h"
#include "sandbox_keys.h"
#include "signed_request.h"

namespace zelvor::sandbox {

class ReadMessages {
 public:
  // server: which of the sandbox's servers answers (its name and key service in the details).
  ReadMessages(const SandboxKeys& keys, ListedServer server);

  MessageOutcome serverDetails(const SignedRequest& req, nlohmann::json& state,
                               const std::string& origin) const;
  MessageOutcome groupList(const SignedRequest& req, nlohmann::json& state) const;
  MessageOutcome eventList(const SignedRequest& req, nlohmann::json& state) const;
  MessageOutcome eventDetails(const SignedRequest& req, nlohmann::json& state) const;
  MessageOutcome votingList(const SignedRequest& req, nlohmann::json& state) const;
  // Only for a registered participant (signed by the registered keys).
  MessageOutcome votingDetails(const SignedRequest& req, nlohmann::json& state) const;

 private:
  // The event named by the request's Event-Id; nullptr with the failure (no Event-Id) or the
  // refusal (unknown event) set in out.
  static const nlohmann::json* requestedEvent(const SignedRequest& req, const nlohmann::json& state,
                                              MessageOutcome& out);

  const SandboxKeys& keys_;
  ListedServer server_;
};

}  // namespace zelvor::sandbox
