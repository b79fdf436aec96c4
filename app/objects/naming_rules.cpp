// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/naming_rules.h"

#include "objects/record_reader.h"

namespace zelvor {

// Each key is read only for its kind check and nothing is kept, so the call decides just whether
// the record is well formed.
std::optional<NamingRules> NamingRules::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "naming_rules");
  r.requireMap();
  r.textOf("char_list", "ABCDEFGHJKLMNPQRSTUVWXYZ123456789");
  r.integer("final_length", 16);
  r.integer("crc_length", 1);
  r.integer("group_length", 4);
  r.text("group_separator", "-");
  r.text("pattern", "");
  if (!r.passOn(tag, error)) return std::nullopt;
  return NamingRules{};
}

}  // namespace zelvor
