// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reply records built from the sandbox's state: groups, events and votings as the client
// reads them, and lookups into the state document.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "utils/value/value.h"

namespace zelvor::sandbox {

class SandboxRecords {
 public:
  // An event identifier as a client may send it: surrounding single quotes and a leading "#"
  // (the short-code form) are removed.
  static std::string normaliseEventId(std::string_view id);

  static const nlohmann::json* findEvent(const nlohmann::json& state, std::string_view id);
  static nlohmann::json* findEvent(nlohmann::json& state, std::string_view id);
  static const nlohmann::json* findVoting(const nlohmann::json& state, std::string_view eventId,
                                          std::string_view votingId);
  static nlohmann::json* findVoting(nlohmann::json& state, std::string_view votingId);
  static const nlohmann::json* findGroup(const nlohmann::json& state, std::string_view id);

  static Value::List groups(const nlohmann::json& state);
  // `lot_code_deposited` is true when a deposit waits for participantId (may be empty).
  static Value::Map event(const nlohmann::json& state, const nlohmann::json& event, bool includeOpenVotings,
                          bool includeVotingCount, const std::string& participantId);
  // inList: the record as a list of votings carries it (event list, event details, voting
  // list): a voting marked "options_in_details_only" has no options there, and a client must ask
  // for its details to get them.
  static Value::Map voting(const nlohmann::json& voting, bool inList);
  static Value::List votingsOfEvent(const nlohmann::json& state, std::string_view eventId,
                                    std::string_view status);
  static Value::Map participantsCounts(const nlohmann::json& state, std::string_view eventId);

  // The digest under which a lot code of the event is kept (LotCodes::digest of its kept form,
  // LotCodes::keptForm with the event's rules).
  static std::string lotDigest(const nlohmann::json& event, std::string_view code);

  // Whether an open deposit exists for the participant in the event.
  static bool depositWaiting(const nlohmann::json& state, std::string_view eventId,
                             std::string_view participantId);

  // A JSON value as a Value tree (object key order as stored).
  static Value toValue(const nlohmann::json& j);
};

}  // namespace zelvor::sandbox
