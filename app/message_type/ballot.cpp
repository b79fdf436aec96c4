// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/ballot.h"

#include "objects/voting.h"
#include "objects/voting_event.h"

namespace zelvor {

// Keys are appended in a fixed order: type, event, voting, then Votes with one entry per option in
// the voting's own order; Comment is added only when ballotVotingComment yields a value, and no
// Date is added.
Value::Map ballot(const VotingEvent& event, const Voting& voting) {
  Value::List votes;
  votes.reserve(voting.options.size());
  for (const auto& option : voting.options) votes.emplace_back(voting.votingOptionToMap(option));
  Value::Map map;
  map.append("Message-Type", Value("ballot"));
  map.append("Event-Id", Value(event.id));
  map.append("Voting-Id", Value(voting.id));
  map.append("Votes", Value(std::move(votes)));
  if (auto comment = voting.ballotVotingComment()) map.append("Comment", Value(std::move(*comment)));
  return map;
}

}  // namespace zelvor
