// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pieces every group of protocol methods shares: the server's name from its origin, the
// message date of now, digest comparison in constant time and the check that a signed request
// comes from a registered participant.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "message_outcome.h"
#include "signed_request.h"

namespace zelvor::sandbox {

class MessageSupport {
 public:
  // "host:port" of "https://host:port".
  static std::string nameOf(const std::string& origin);
  // The current time as a message date.
  static std::string now();
  static bool equalDigest(const std::string& a, const std::string& b);
  // Refusal unless the sender is a participant whose registered keys are the request's.
  static std::optional<Refusal> requireRegistered(const SignedRequest& req, const nlohmann::json& state);
};

}  // namespace zelvor::sandbox
