// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/group.h"

#include "objects/record_reader.h"
#include "utils/log.h"

namespace zelvor {

std::optional<Group> Group::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "Group");
  r.requireMap();
  Group group;
  // A missing or non-text id marks the reader as failed, and passOn below then rejects the record.
  group.id = r.requiredText("id");
  group.name = r.text("name", "n.a.");
  group.administrable = r.boolean("administrable", false);
  if (!r.passOn(tag, error)) return std::nullopt;
  return group;
}

std::vector<Group> Group::listFromValue(const Value* list, std::string_view loc) {
  std::vector<Group> groups;
  // A null pointer or a null value means no Groups key, so the result is an empty list with
  // nothing logged.
  if (!list || list->isNull()) return groups;
  if (!list->isList()) {
    Log::w(tag, std::string(loc) + "; the groups are not a list => no groups");
    return groups;
  }
  groups.reserve(list->asList().size());
  size_t index = 0;
  for (const Value& item : list->asList()) {
    std::string why;
    // The failure text comes back in `why` so that this loop logs it with loc and the item's index
    // instead of fromMap logging it.
    if (auto group = fromMap(item, &why))
      groups.push_back(std::move(*group));
    else
      Log::e(tag, std::string(loc) + " -> Group fromMap -> error in item " + std::to_string(index) + ": " +
                      why + " => skipped");
    // The index counts skipped items too, so a log line names the item's place in the original
    // list.
    ++index;
  }
  return groups;
}

}  // namespace zelvor
