// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/event_obj.h"

#include <algorithm>

namespace zelvor {

std::optional<EventObj::Counts> EventObj::counts() const {
  if (!event || !account) return std::nullopt;
  int64_t votedOpen = 0;
  for (const auto& voting : event->votings)
    if (voting && voting->status == "open" && account->isVoted(voting->id)) ++votedOpen;
  Counts c;
  c.open = event->votingCount.open;
  // Votes on votings the count does not know of yet never make the number negative.
  c.newOpen = std::max<int64_t>(0, c.open - votedOpen);
  c.finished = event->votingCount.finished;
  return c;
}

}  // namespace zelvor
