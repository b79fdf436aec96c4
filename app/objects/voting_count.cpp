// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/voting_count.h"

#include "objects/record_reader.h"

namespace zelvor {

std::optional<VotingCount> VotingCount::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "voting_count");
  r.requireMap();
  VotingCount count;
  // All four counts are read before passOn, so each is checked for kind and the first failure is
  // the one reported.
  count.idle = r.integer("idle", 0);
  count.open = r.integer("open", 0);
  count.closed = r.integer("closed", 0);
  count.finished = r.integer("finished", 0);
  if (!r.passOn(tag, error)) return std::nullopt;
  return count;
}

void VotingCount::countStatus(std::string_view status) {
  // Matching is exact and case-sensitive, so "Open" counts nowhere.
  if (status == "open")
    open = saturatingAdd(open, 1);
  else if (status == "idle")
    idle = saturatingAdd(idle, 1);
  else if (status == "closed")
    closed = saturatingAdd(closed, 1);
  else if (status == "finished")
    finished = saturatingAdd(finished, 1);
}

}  // namespace zelvor
