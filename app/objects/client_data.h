// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Extra presentation data that the server keeps for the client as a YAML text inside a record.
#include <optional>
#include <string>
#include <vector>

#include "utils/value/value.h"

namespace zelvor {

struct ClientData {
  static constexpr const char* tag = "ClientData";

  std::string description;
  std::string shortDescription;
  std::string linkUrl;
  // Voting identifiers in the order the event's votings are shown.
  std::vector<std::string> votingSortOrder;

  // From the `client_data` value: a YAML text (an absent value or a map counts as the empty
  // text; a text that does not parse gives empty data, the converter logs why). Inside:
  // `description`, `short-description`, `link-url` (texts), `voting-sort-order` (a list of
  // identifiers); `data-rev` (integer), `created_by`, `image`, `thumb`, `link-name` (texts)
  // are checked and not kept. A value of another kind (outside or inside) fails: nothing,
  // with the failure in *error (logged when error is nullptr).
  static std::optional<ClientData> fromYaml(const Value& value, std::string* error = nullptr);
};

}  // namespace zelvor
