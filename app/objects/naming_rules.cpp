#include "objects/naming_rules.h"

#include "objects/record_reader.h"
#include "utils/log.h"

namespace zelvor {

std::optional<NamingRules> NamingRules::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "naming_rules");
  if (!map.isMap()) r.fail("naming_rules: must be a map");
  r.textOf("char_list", "ABCDEFGHJKLMNPQRSTUVWXYZ123456789");
  r.integer("final_length", 16);
  r.integer("crc_length", 1);
  r.integer("group_length", 4);
  r.text("group_separator", "-");
  r.text("pattern", "");
  if (!r.ok()) {
    if (error)
      *error = r.error();
    else
      Log::e(tag, "fromMap; error: " + r.error());
    return std::nullopt;
  }
  return NamingRules{};
}

}  // namespace zelvor
