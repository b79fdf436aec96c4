// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/lot_code_rules.h"

#include "objects/record_reader.h"

namespace zelvor {

// Reading goes through RecordReader, so the first value of a wrong kind makes the whole record
// fail. `char_list` takes any scalar in its written form, so a number becomes its decimal digits.
std::optional<LotCodeRules> LotCodeRules::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "lot_code_rules");
  r.requireMap();
  LotCodeRules rules;
  rules.charList = r.textOf("char_list", kDefaultCharList);
  rules.crcLength = r.integer("crc_length", 1);
  rules.pattern = r.text("pattern", "");
  // These three keys are read only so their kinds are checked; their values are dropped.
  r.integer("final_length", 24);
  r.integer("group_length", 4);
  r.text("group_separator", "-");
  if (!r.passOn(tag, error)) return std::nullopt;
  return rules;
}

}  // namespace zelvor
