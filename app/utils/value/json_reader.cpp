// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/value/json_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace zelvor {

namespace {
using Json = nlohmann::ordered_json;

// Depth is 0 for the root and grows by one per list or map. A child that fails makes the whole
// conversion absent, so no partial tree is ever returned. Kinds not handled below, such as binary,
// fall to default and fail.
std::optional<Value> convert(const Json& j, int depth) {
  if (depth > JsonReader::kMaxDepth) return std::nullopt;
  switch (j.type()) {
    case Json::value_t::null:
      return Value();
    case Json::value_t::boolean:
      return Value(j.get<bool>());
    case Json::value_t::number_integer:
      return Value(j.get<int64_t>());
    case Json::value_t::number_unsigned: {
      const auto u = j.get<uint64_t>();
      // An unsigned number beyond int64 becomes a double and loses its exact value. For example,
      // 18446744073709551615 becomes 1.8446744073709552e19.
      if (u > static_cast<uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
      return Value(static_cast<int64_t>(u));
    }
    case Json::value_t::number_float:
      return Value(j.get<double>());
    case Json::value_t::string:
      return Value(j.get<std::string>());
    case Json::value_t::array: {
      Value::List list;
      list.reserve(j.size());
      for (const auto& item : j) {
        auto v = convert(item, depth + 1);
        if (!v) return std::nullopt;
        list.push_back(std::move(*v));
      }
      return Value(std::move(list));
    }
    case Json::value_t::object: {
      Value::Map map;
      for (const auto& [key, item] : j.items()) {
        auto v = convert(item, depth + 1);
        if (!v) return std::nullopt;
        // set keeps the first position of a repeated key but takes its latest value, so
        // {"a":1,"b":2,"a":3} reads as a:3, b:2.
        map.set(key, std::move(*v));
      }
      return Value(std::move(map));
    }
    default:
      return std::nullopt;
  }
}

// Counts the nesting before the tree is built, so a hostile text cannot make the parser or the
// conversion recurse deeply.
bool nestsTooDeeply(std::string_view text) {
  // Brackets inside strings are skipped, and a backslash escapes the next character, so "\"" does
  // not end a string. With kMaxDepth 64, 64 opening brackets pass and the 65th returns true.
  // Closers only lower the count; unbalanced text is left for the parser to reject.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > JsonReader::kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}
}  // namespace

std::optional<Value> JsonReader::read(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<Value> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (nestsTooDeeply(text)) return fail("JSON nests too deeply");
  // ordered_json keeps the keys in the order of the text.
  const Json parsed = Json::parse(text, nullptr, false);
  // With allow_exceptions false, the parser returns a discarded value instead of throwing on bad
  // text.
  if (parsed.is_discarded()) return fail("no JSON");
  auto value = convert(parsed, 0);
  // This is reached when convert returns absent, whether through its depth limit or a kind it does
  // not handle.
  if (!value) return fail("JSON nests too deeply");
  return value;
}

}  // namespace zelvor
