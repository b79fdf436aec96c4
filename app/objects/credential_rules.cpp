// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/credential_rules.h"

#include "objects/record_reader.h"

namespace zelvor {

std::optional<CredentialRules> CredentialRules::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "credential_rules");
  r.requireMap();
  // Each field is only checked for its kind; nothing is kept, so a record that passes always gives
  // a default CredentialRules.
  r.textOf("prefix", "p");
  r.integer("counter_width", 4);
  r.integer("crc_length", 1);
  r.integer("group_length", 4);
  r.text("group_separator", "-");
  r.text("pattern", "");
  if (!r.passOn(tag, error)) return std::nullopt;
  return CredentialRules{};
}

}  // namespace zelvor
