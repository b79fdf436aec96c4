// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/stored_map_reader.h"

#include "utils/s_utils.h"
#include "utils/value/value_kind_name.h"

namespace zelvor {

std::string StoredMapReader::kindName(const Value& v) {
  return std::string(valueKindName(v, "nothing", "a real number"));
}

const Value* StoredMapReader::value(std::string_view key) const {
  const Value* v = map_.find(key);
  // A key that is present with a null value is treated like a missing key, so every reader reports
  // "absent" rather than a kind error.
  if (!v || v->isNull()) return nullptr;
  return v;
}

std::optional<std::string> StoredMapReader::text(std::string_view key) {
  const Value* v = value(key);
  if (!v) return std::nullopt;
  // The error is recorded but nullopt is still returned, so the caller can read on and check ok()
  // once.
  if (!v->isText()) {
    fail(std::string(key) + ": expected a text, found " + kindName(*v));
    return std::nullopt;
  }
  return SUtils::trim(v->asText());
}

std::optional<DateTime> StoredMapReader::date(std::string_view key) {
  const Value* v = value(key);
  if (!v) return std::nullopt;
  std::string text;
  if (v->isText()) {
    text = SUtils::trim(v->asText());
  } else if (v->isInt()) {
    text = std::to_string(v->asInt());
  } else {
    fail(std::string(key) + ": expected a date, found " + kindName(*v));
    return std::nullopt;
  }
  // A text that is empty after trimming counts as absent, not as an invalid date.
  if (text.empty()) return std::nullopt;
  auto parsed = DateTime::fromIso8601(text);
  // parsed is nullopt on a failed parse, so the caller sees absence and ok() turns false; the
  // message quotes the trimmed text.
  if (!parsed) fail(std::string(key) + ": invalid date \"" + text + "\"");
  return parsed;
}

const Value::List* StoredMapReader::list(std::string_view key) {
  const Value* v = value(key);
  if (!v) return nullptr;
  if (!v->isList()) {
    fail(std::string(key) + ": expected a list, found " + kindName(*v));
    return nullptr;
  }
  return &v->asList();
}

std::vector<std::string> StoredMapReader::textList(std::string_view key) {
  std::vector<std::string> out;
  const Value::List* items = list(key);
  if (!items) return out;
  for (const Value& item : *items) {
    // The list is all-or-nothing: for ["a", 1] the result is {} and the recorded error names the
    // key and the kind of the 1.
    if (!item.isText()) {
      fail(std::string(key) + ": expected texts, found " + kindName(item));
      return {};
    }
    out.push_back(SUtils::trim(item.asText()));
  }
  return out;
}

}  // namespace zelvor
