// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "ballot" request: the participant's votes (and comments) for one voting.
#include "utils/value/value.h"

namespace zelvor {

struct VotingEvent;
struct Voting;

// Message-Type "ballot", Event-Id, Voting-Id, Votes (one entry per option in the voting's
// order, see Voting::votingOptionToMap) and, when the voting's comment box is open and its
// rules take a comment on the whole voting, Comment. No Date.
Value::Map ballot(const VotingEvent& event, const Voting& voting);

}  // namespace zelvor
