// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/voting_option.h"

#include "objects/record_reader.h"

namespace zelvor {

std::optional<VotingOption> VotingOption::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "option");
  r.requireMap();
  VotingOption option;
  option.id = r.textOf("id", "null");
  option.name = r.requiredText("name");
  // Client data is read only when `id` and `name` passed; a missing `client_data` key is handed to
  // ClientData::fromYaml as a default Value, and its failure text is prefixed with "option: ".
  if (r.ok()) {
    const Value* clientData = r.raw("client_data");
    std::string why;
    auto data = ClientData::fromYaml(clientData ? *clientData : Value(), &why);
    if (data)
      option.clientData = std::move(*data);
    else
      r.fail("option: " + why);
  }
  if (!r.passOn(tag, error)) return std::nullopt;
  return option;
}

}  // namespace zelvor
