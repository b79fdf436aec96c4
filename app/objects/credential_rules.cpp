#include "objects/credential_rules.h"

#include "objects/record_reader.h"
#include "utils/log.h"

namespace zelvor {

std::optional<CredentialRules> CredentialRules::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "credential_rules");
  if (!map.isMap()) r.fail("credential_rules: must be a map");
  r.textOf("prefix", "p");
  r.integer("counter_width", 4);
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
  return CredentialRules{};
}

}  // namespace zelvor
