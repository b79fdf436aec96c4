// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A group of a voting server, under which events are listed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/value/value.h"

namespace zelvor {

struct Group {
  static constexpr const char* tag = "Group";

  std::string id;
  std::string name = "n.a.";
  bool administrable = false;

  // `id` must be present and a text; `name` a text, `administrable` a boolean. A record that
  // breaks that gives nothing, with the failure in *error (logged when error is nullptr).
  static std::optional<Group> fromMap(const Value& map, std::string* error = nullptr);

  // Every item of a `Groups` list, in order; a malformed item is skipped with an error line
  // naming `loc`. A value that is no list gives an empty list and a warning; nullptr (no such
  // key) gives an empty list silently.
  static std::vector<Group> listFromValue(const Value* list, std::string_view loc);
};

}  // namespace zelvor
