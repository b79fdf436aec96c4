// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/client_data.h"

#include "objects/record_reader.h"
#include "utils/log.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor {

std::optional<ClientData> ClientData::fromYaml(const Value& value, std::string* error) {
  // The failure goes to *error when the caller gives one, otherwise to the log; either way the
  // result is nothing.
  auto failed = [&](const std::string& why) -> std::optional<ClientData> {
    if (error)
      *error = why;
    else
      Log::e(tag, "fromYaml; error: " + why);
    return std::nullopt;
  };
  // An absent value or a map gives default data without any parsing.
  if (value.isNull() || value.isMap()) return ClientData{};
  if (!value.isText()) return failed("client_data must be a YAML text");
  // The text is parsed as YAML and wrapped as a Value, so RecordReader can check its keys.
  const Value inner(YamlConverter::toMap(value.asText()));
  RecordReader r(inner, "client_data");
  ClientData data;
  data.description = r.text("description", "");
  data.shortDescription = r.text("short-description", "");
  data.linkUrl = r.text("link-url", "");
  if (const Value::List* order = r.list("voting-sort-order")) {
    data.votingSortOrder.reserve(order->size());
    for (const Value& item : *order) {
      auto id = RecordReader::writtenForm(item);
      // The loop stops at the first item without a written form; the result still fails at r.ok()
      // below.
      if (!id) {
        r.fail("client_data: every item of 'voting-sort-order' must be an identifier");
        break;
      }
      data.votingSortOrder.push_back(std::move(*id));
    }
  }
  // These keys are read only to check their kind; their values are discarded.
  r.integer("data-rev", 0);
  r.text("created_by", "");
  r.textOpt("image");
  r.textOpt("thumb");
  r.text("link-name", "");
  if (!r.ok()) return failed(r.error());
  return data;
}

}  // namespace zelvor
