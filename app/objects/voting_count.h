// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number of an event's votings in each state (`voting_count`).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/value/value.h"

namespace zelvor {

struct VotingCount {
  static constexpr const char* tag = "VotingCount";

  int64_t idle = 0;
  int64_t open = 0;
  int64_t closed = 0;
  int64_t finished = 0;

  // Integers with default 0; a count of another kind makes the record malformed: nothing,
  // with the failure in *error (logged when error is nullptr).
  static std::optional<VotingCount> fromMap(const Value& map, std::string* error = nullptr);

  // Adds one to the counter of the status ("idle", "open", "closed", "finished"); any other
  // status counts nowhere.
  void countStatus(std::string_view status);
};

}  // namespace zelvor
