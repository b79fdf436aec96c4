// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Refuses the same signed request twice. A ballot carries no date, so the bytes of an earlier
// ballot, sent again after a later one, would otherwise count once more; likewise an old key
// submission would register the old keys again. The digest of every accepted state-changing
// request's signature is kept in the state (so a restart does not forget it) under the
// participant the request acted for: section "accepted_signatures", participant id -> digests,
// oldest first. Each participant keeps its latest kPerParticipant digests; only a replay of a
// request older than that many later accepted ones of the same participant would get through.
#include <nlohmann/json.hpp>
#include <string>

#include "signed_request.h"

namespace zelvor::sandbox {

class ReplayGuard {
 public:
  static constexpr const char* kSection = "accepted_signatures";
  static constexpr size_t kPerParticipant = 512;

  // Hex SHA-256 (first 128 bits) of the decoded signature bytes, so that another Base64 spelling
  // of the same signature is the same request; empty for an unsigned request.
  static std::string digestOf(const SignedRequest& req);
  static bool accepted(const nlohmann::json& state, const std::string& participant,
                       const std::string& digest);
  static void remember(nlohmann::json& state, const std::string& participant, const std::string& digest);
};

}  // namespace zelvor::sandbox
