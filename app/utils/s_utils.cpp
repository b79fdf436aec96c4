// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/s_utils.h"

#include <glib.h>

#include <cmath>
#include <exception>
#include <memory>

#include "utils/icu_library.h"
#include "utils/log.h"
#include "utils/utf8.h"

namespace zelvor {
namespace {

// Start of the trailing white space of text (text.size() when there is none).
size_t trailingStart(std::string_view text) {
  // Usual case, read from the end: ASCII white space back to an ASCII character that is none.
  // An ASCII byte is never part of a longer sequence, so it is where decoding from the start
  // would also find its own code point. Anything else is decoded from the start.
  size_t back = text.size();
  while (back > 0 && static_cast<unsigned char>(text[back - 1]) < 0x80) {
    if (!utf8::isWhitespace(static_cast<unsigned char>(text[back - 1]))) return back;
    --back;
  }
  if (back == 0) return 0;
  size_t end = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (!utf8::isWhitespace(utf8::decode(text, i))) end = i;
  }
  return end;
}

size_t leadingEnd(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    if (!utf8::isWhitespace(utf8::decode(text, next))) break;
    i = next;
  }
  return i;
}

}  // namespace

std::string SUtils::trim(std::string_view text) {
  const size_t start = leadingEnd(text);
  const std::string_view rest = text.substr(start);
  return std::string(rest.substr(0, trailingStart(rest)));
}

std::string SUtils::trimRight(std::string_view text) {
  return std::string(text.substr(0, trailingStart(text)));
}

Value SUtils::mapValue(const Value& map, std::string_view key, const Value& def) {
  try {
    if (!map.isMap()) {
      Log::w(tag, "mapValue; map is not Map<StringDynamic> (" + map.toString() + ")");
      return def;
    }
    const Value* v = map.asMap().find(key);
    if (!v || v->isNull()) return def;
    if (v->isText()) return Value(trim(v->asText()));
    return *v;
  } catch (const std::exception& e) {
    Log::e(tag, std::string("mapValue; error: ") + e.what());
    return def;
  }
}

Value SUtils::mapValueUrlDecoded(const Value& map, std::string_view key, const Value& def) {
  if (!map.isMap() || !map.asMap().contains(key)) return def;
  Value v = mapValue(map, key, def);
  if (!v.isText()) return v;
  const std::string& in = v.asText();
  // No illegal characters: "%00" decodes to a NUL byte like any other escape.
  GBytes* bytes = g_uri_unescape_bytes(in.data(), static_cast<gssize>(in.size()), nullptr, nullptr);
  if (!bytes) {
    Log::e(tag, "mapValueUrlDecoded; error: malformed percent escape");
    return def;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  if (!utf8::isValid(out)) {
    Log::e(tag, "mapValueUrlDecoded; error: decoded bytes are not UTF-8");
    return def;
  }
  return Value(std::move(out));
}

bool SUtils::mapValueBool(const Value& map, std::string_view key) {
  const Value v = mapValue(map, key, Value(false));
  if (v.isInt()) return v.asInt() == 1;
  if (v.isBool()) return v.asBool();
  return false;
}

std::optional<DateTime> SUtils::mapParseDateTime(const Value& map, std::string_view key,
                                                 std::optional<DateTime> def) {
  const Value v = mapValue(map, key);
  std::string text;
  if (v.isInt())
    text = std::to_string(v.asInt());
  else if (v.isText())
    text = v.asText();
  else
    return def;
  if (text.empty()) return def;
  if (auto parsed = DateTime::fromIso8601(text)) return parsed;
  return def;
}

std::string SUtils::formatDouble(double number) {
  // At least one and at most two decimals, German decimal comma, no grouping.
  if (auto text = IcuLibrary::formatDecimal(number, u"##0.0#", "de_DE")) return *text;
  return std::to_string(number);
}

std::string SUtils::mapText(const Value& map, std::string_view key, std::string_view def) {
  const Value v = mapValue(map, key);
  return v.isText() ? v.asText() : std::string(def);
}

std::optional<std::string> SUtils::mapTextOpt(const Value& map, std::string_view key) {
  Value v = mapValue(map, key);
  if (!v.isText()) return std::nullopt;
  return std::move(v.asText());
}

int64_t SUtils::mapInt(const Value& map, std::string_view key, int64_t def) {
  const Value v = mapValue(map, key);
  if (v.isInt()) return v.asInt();
  if (v.isDouble()) {
    const double d = v.asDouble();
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
  }
  return def;
}

double SUtils::mapDouble(const Value& map, std::string_view key, double def) {
  const Value v = mapValue(map, key);
  return v.isNumber() ? v.asNumber() : def;
}

Value::List SUtils::mapList(const Value& map, std::string_view key) {
  Value v = mapValue(map, key);
  return v.isList() ? std::move(v.asList()) : Value::List{};
}

Value::Map SUtils::mapMap(const Value& map, std::string_view key) {
  Value v = mapValue(map, key);
  return v.isMap() ? std::move(v.asMap()) : Value::Map{};
}

}  // namespace zelvor
