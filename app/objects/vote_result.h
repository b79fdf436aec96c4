// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One pair of a counted result: a vote value and how many ballots gave it.
#include <cstdint>

namespace zelvor {

struct VoteResult {
  // 1 for a chosen option, 1/0 for yes/no, a resistance level, -100 for an abstention.
  int64_t vote = 0;
  int64_t count = 0;
  friend bool operator==(const VoteResult&, const VoteResult&) = default;
};

}  // namespace zelvor
