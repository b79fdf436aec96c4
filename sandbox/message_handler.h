// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the protocol's request messages: parses and checks the envelope (signature against
// the Public-Key it carries, the recipient, a signature where the message needs one), sends
// the request to its method (ReadMessages, BallotMessages, ParticipantMessages) under the
// state's transaction and writes the signed reply. A state-changing request whose signature
// was accepted before is refused (ReplayGuard), and what it would have changed is dropped.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "listed_server.h"
#include "message_outcome.h"
#include "participant_messages.h"
#include "read_messages.h"
#include "rejection.h"
#include "sandbox_keys.h"
#include "sandbox_state.h"
#include "signed_request.h"
#include "utils/value/value.h"

namespace zelvor::sandbox {

class MessageHandler {
 public:
  static constexpr const char* tag = "MessageHandler";

  // server: which of the sandbox's servers this handler answers for (state and keys are its own).
  MessageHandler(SandboxState& state, const SandboxKeys& keys, ListedServer server);

  // The signed reply text to one request body. `origin` is the address by which the client
  // reached the sandbox ("https://host:port"). *httpStatus (when given) is set to the HTTP
  // status to answer with: 200, or 500 for a lot request that a LotRequestFault fails (the
  // text is then a plain one). Never throws.
  std::string handle(std::string_view body, const std::string& origin, int* httpStatus = nullptr);

  // "Signature: '<Base64>'", "\n" and the YAML text of the map (trimmed), signed with the
  // server's Ed25519 key.
  std::string signedReply(const Value::Map& map) const;
  std::string rejection(RejectionCode code, const std::string& reason) const;
  std::string failure(const std::string& description) const;

  // The reply of the server list service: the given entries, signed with this server's key.
  std::string serverList(Value::List entries) const;

 private:
  // A method sets `changed` when it changed the state (only then is the state written).
  using Method = std::function<MessageOutcome(const SignedRequest&, nlohmann::json& state, bool& changed,
                                              const std::string&)>;
  struct Route {
    Method method;
    bool signatureRequired = false;
    // State-changing: the same signature is accepted only once.
    bool replayGuarded = false;
  };

  std::string answerBody(std::string_view body, const std::string& origin, int& httpStatus);
  // The reply text for a parsed request (envelope checked, method run).
  std::string answer(const SignedRequest& req, const Route& route, const std::string& origin,
                     int& httpStatus);

  SandboxState& state_;
  const SandboxKeys& keys_;
  ReadMessages reads_;
  ParticipantMessages participants_;
  std::map<std::string, Route> routes_;
};

}  // namespace zelvor::sandbox
