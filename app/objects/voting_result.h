// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A voting's counted result (`voting_result`) and the questions the result screen asks.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/vote_result.h"
#include "utils/value/value.h"

namespace zelvor {

struct VotingResult {
  static constexpr const char* tag = "VotingResult";

  int64_t participants = 0;
  int64_t invalid = 0;
  // Option identifier -> its vote values with counts, in the order of the reply's vote keys.
  std::map<std::string, std::vector<VoteResult>, std::less<>> optionResults;

  // `participants`, `invalid` (integers); `options` a map whose keys name options (the part
  // after the last ":") and whose values map vote keys (the part after the last ":" read as an
  // integer, 0 when it is none; "comment" skipped) to integer counts. `options` that is no map
  // gives no option results. A wrong kind elsewhere makes the record malformed: nothing, with
  // the failure in *error (logged when error is nullptr).
  static std::optional<VotingResult> fromMap(const Value& map, std::string* error = nullptr);

  // Every per-option question gives 0 for an option without results.
  // Sum of all counts of the option (abstentions included).
  int64_t votingsCount(std::string_view option) const;
  // Count of the option's first entry with this vote value, or 0.
  int64_t valueByVote(std::string_view option, int64_t vote) const;
  // The option's largest count (0 when none is above 0).
  int64_t highestConsensusCount(std::string_view option) const;
  // Over all options, the largest count of each option's first entry (0 when none is above 0).
  int64_t highestOptionCount() const;
  // Average resistance: sum of vote x count over sum of counts, abstentions (-100) left out.
  // No value when there are no counted votes.
  std::optional<double> resistance(std::string_view option) const;

 private:
  const std::vector<VoteResult>* resultsOf(std::string_view option) const;
};

}  // namespace zelvor
