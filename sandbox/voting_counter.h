// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ballot checks and counting of one voting (a voting as kept in the sandbox's state).
//
// Scales: "yes-no-rating" 1, 0; "single-choice" and "multiple-choice-N" / "-all" 1;
// "consensus-3", "-5", "-10" 0 up to 2, 4 or 10; -100 (abstention) in every type.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "rejection.h"
#include "utils/value/value.h"

namespace zelvor::sandbox {

class VotingCounter {
 public:
  struct Refusal {
    RejectionCode code;
    std::string reason;
  };
  struct Checked {
    std::optional<Refusal> refusal;
    // The ballot as stored: {"votes": [{"id", "vote" (int or null), "comment"}], "comment"}.
    nlohmann::json ballot;
    // Set instead of refusal for a ballot that is not even shaped like one.
    std::string failure;
  };

  // The vote values of a type, abstention last; empty for an unknown type.
  static std::vector<int> scale(const std::string& type);
  // The most options that may carry a 1: 1 for single choice, N or unlimited (-1) for
  // multiple choice, -1 for the other types, 0 for "multiple-choice" without a number.
  static int maxChoices(const std::string& type);

  // Checks the Votes and Comment of a ballot against the voting: the scale, the number of
  // choices, the comments' length in characters (code points) and the comments the rules
  // require (an option's comment under mandate type 1 for every voted option, under type 2 for a
  // vote among the mandate values).
  static Checked check(const nlohmann::json& voting, const Value* votes, const Value* comment);

  // Counts the ballots (participant id -> ballot) into the stored result form:
  // {"participants", "invalid", "options": [{"id", "votes": [[value, count], ...]}]}.
  // A ballot without any vote counts as invalid.
  static nlohmann::json count(const nlohmann::json& voting, const nlohmann::json& ballots);

  // The `voting_result` record of a stored result: per option id a map voteKey(value) -> count,
  // in the order of the type's scale (abstention last).
  static Value::Map resultRecord(const nlohmann::json& stored);
  // "vote:<value>", e.g. "vote:-100".
  static std::string voteKey(int vote);
};

}  // namespace zelvor::sandbox
