// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An event's `naming_rules`: read and checked, nothing kept.
#include <optional>
#include <string>

#include "utils/value/value.h"

namespace zelvor {

struct NamingRules {
  static constexpr const char* tag = "NamingRules";

  // `char_list` (any scalar), `final_length`, `crc_length`, `group_length` (integers),
  // `group_separator`, `pattern` (texts). A wrong kind makes the record malformed: nothing,
  // with the failure in *error (logged when error is nullptr).
  static std::optional<NamingRules> fromMap(const Value& map, std::string* error = nullptr);
};

}  // namespace zelvor
