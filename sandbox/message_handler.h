#pragma once
// Answers the protocol's request messages: parses and checks the envelope (signature against
// the Public-Key it carries, and against the keys registered for the sender where the message
// needs a registered sender), runs the message's method under the state's transaction and
// writes the signed reply.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "rejection.h"
#include "sandbox_keys.h"
#include "sandbox_state.h"
#include "signed_request.h"
#include "utils/value/value.h"

namespace zelvor::sandbox {

class MessageHandler {
 public:
  static constexpr const char* tag = "MessageHandler";

  // `origin` is the address by which the client reached the sandbox ("https://host:port").
  MessageHandler(SandboxState& state, const SandboxKeys& keys);

  // The signed reply text to one request body. Never throws.
  std::string handle(std::string_view body, const std::string& origin);

  // "Signature: '<Base64>'", "\n" and the YAML text of the map (trimmed), signed with the
  // server's Ed25519 key.
  std::string signedReply(const Value::Map& map) const;
  std::string rejection(RejectionCode code, const std::string& reason) const;
  std::string failure(const std::string& description) const;

  // The reply of the server list service.
  std::string serverList(const std::string& origin, const std::string& shortCode,
                         const std::string& description);

 private:
  struct Outcome {
    std::optional<Value::Map> reply;
    std::optional<std::pair<RejectionCode, std::string>> refusal;
    std::string failure;
  };
  using Method = Outcome (MessageHandler::*)(const SignedRequest&, nlohmann::json&, bool&,
                                             const std::string&);

  // The event named by the request's Event-Id; nullptr with the failure (no Event-Id) or the
  // refusal (unknown event) set in out.
  static const nlohmann::json* requestedEvent(const SignedRequest& req, const nlohmann::json& state,
                                              Outcome& out);
  // Refusal unless the sender is a participant whose registered keys are the request's.
  static std::optional<std::pair<RejectionCode, std::string>> requireRegistered(const SignedRequest& req,
                                                                                const nlohmann::json& state);

  Outcome serverDetails(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome groupList(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome eventList(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome eventDetails(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome votingList(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome votingDetails(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome ballot(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome lotCodeRequest(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome lotRequest(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome keySubmission(const SignedRequest&, nlohmann::json&, bool&, const std::string&);
  Outcome participantDetails(const SignedRequest&, nlohmann::json&, bool&, const std::string&);

  SandboxState& state_;
  const SandboxKeys& keys_;
};

}  // namespace zelvor::sandbox
