// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an event's lot codes look like (its `lot_code_rules`).
#include <cstdint>
#include <optional>
#include <string>

#include "utils/value/value.h"

namespace zelvor {

struct LotCodeRules {
  static constexpr const char* tag = "LotCodeRules";
  // The capitals without I, O and Z, the small letters, then Z, then the digits 1 to 9.
  static constexpr const char* kDefaultCharList =
      "ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789";

  std::string charList = kDefaultCharList;
  int64_t crcLength = 1;
  std::string pattern;

  // Rules from a record (an empty map gives the defaults). `final_length`, `group_length`
  // (integers) and `group_separator` (a text) are checked and not kept. A wrong kind makes the
  // record malformed: nothing, with the failure in *error (logged when error is nullptr).
  static std::optional<LotCodeRules> fromMap(const Value& map, std::string* error = nullptr);
};

}  // namespace zelvor
