// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/voting_result.h"

#include <algorithm>

#include "objects/record_reader.h"

namespace zelvor {
namespace {

constexpr int64_t kAbstention = -100;

// Keeps the part after the last ':', or the whole key when it has none; for example "a:b:7" gives
// "7" and "7" stays "7".
std::string_view afterLastColon(std::string_view key) {
  const size_t colon = key.rfind(':');
  return colon == std::string_view::npos ? key : key.substr(colon + 1);
}

}  // namespace

std::optional<VotingResult> VotingResult::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "voting_result");
  r.requireMap();
  VotingResult result;
  result.participants = r.integer("participants", 0);
  result.invalid = r.integer("invalid", 0);
  const Value* options = r.raw("options");
  // Options are read only when the integers before them were read; a missing or non-map `options`
  // is no failure and leaves optionResults empty.
  if (r.ok() && options && options->isMap()) {
    for (const auto& [optionKey, votes] : options->asMap()) {
      if (!votes.isMap()) {
        r.fail("voting_result: the entry of option '" + optionKey + "' must be a map");
        break;
      }
      // Keys that differ only before their last ':' share one list; for example "x:opt1" and
      // "y:opt1" both land under "opt1".
      auto& list = result.optionResults[std::string(afterLastColon(optionKey))];
      list.clear();  // a later entry for the same identifier replaces the earlier one
      for (const auto& [voteKey, count] : votes.asMap()) {
        if (voteKey == "comment") continue;
        if (!count.isInt()) {
          r.fail("voting_result: the count of '" + optionKey + "' / '" + voteKey + "' must be an integer");
          break;
        }
        // A vote key whose tail is no integer counts as vote 0, so "v:abc" and "v:0" both give
        // entries with vote 0.
        const auto vote = RecordReader::parseInt(afterLastColon(voteKey));
        list.push_back(VoteResult{vote.value_or(0), count.asInt()});
      }
      // Ends the outer loop after an inner failure; passOn then reports it and the partly filled
      // result is dropped.
      if (!r.ok()) break;
    }
  }
  if (!r.passOn(tag, error)) return std::nullopt;
  return result;
}

const std::vector<VoteResult>* VotingResult::resultsOf(std::string_view option) const {
  auto it = optionResults.find(option);
  return it == optionResults.end() ? nullptr : &it->second;
}

int64_t VotingResult::votingsCount(std::string_view option) const {
  int64_t sum = 0;
  if (const auto* list = resultsOf(option))
    for (const auto& vr : *list) sum = saturatingAdd(sum, vr.count);
  return sum;
}

int64_t VotingResult::valueByVote(std::string_view option, int64_t vote) const {
  if (const auto* list = resultsOf(option))
    for (const auto& vr : *list)
      if (vr.vote == vote) return vr.count;
  return 0;
}

int64_t VotingResult::highestConsensusCount(std::string_view option) const {
  int64_t highest = 0;
  if (const auto* list = resultsOf(option))
    for (const auto& vr : *list) highest = std::max(highest, vr.count);
  return highest;
}

int64_t VotingResult::highestOptionCount() const {
  int64_t highest = 0;
  for (const auto& [id, list] : optionResults)
    if (!list.empty()) highest = std::max(highest, list.front().count);
  return highest;
}

std::optional<double> VotingResult::resistance(std::string_view option) const {
  const auto* list = resultsOf(option);
  if (!list) return std::nullopt;
  double weighted = 0;
  double counted = 0;
  for (const auto& vr : *list) {
    // Abstentions are left out of both sums; for example counts {0: 2, 4: 2, -100: 5} give (0*2 +
    // 4*2) / (2 + 2) = 2.0.
    if (vr.vote == kAbstention) continue;
    weighted += static_cast<double>(vr.vote) * static_cast<double>(vr.count);
    counted += static_cast<double>(vr.count);
  }
  // Also reached when every entry is an abstention or every count is zero.
  if (counted == 0) return std::nullopt;
  return weighted / counted;
}

}  // namespace zelvor
