// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Questions about a voting's type text ("single-choice", "multiple-choice-3",
// "multiple-choice-all", "consensus-5", "yes-no-rating", ...).
#include <cstdint>
#include <string_view>

namespace zelvor {

class VotingType {
 public:
  static constexpr int64_t kAll = 9999;

  // The type begins with "multiple-choice".
  static bool isMultipleChoice(std::string_view type);
  // The most choices allowed: the integer after "multiple-choice-", 9999 for "all", -1 for
  // anything else (so a bare "multiple-choice" allows no choice at all).
  static int64_t getMultipleChoiceCountFromType(std::string_view type);
  // The type begins with "consensus".
  static bool isConsensus(std::string_view type);
};

}  // namespace zelvor
