// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Value readers used by every reader of server replies and stored maps. They never fail: a
// wrong shape gives the default (with a log line where noted, tag "SUtils").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/date_time.h"
#include "utils/value/value.h"

namespace zelvor {

class SUtils {
 public:
  static constexpr const char* tag = "SUtils";

  // The value under key. When `map` is no map: warning "mapValue; map is not
  // Map<StringDynamic> (<map>)" and `def`. A missing key or an absent value gives `def`; a text
  // is trimmed of surrounding white space.
  static Value mapValue(const Value& map, std::string_view key, const Value& def = Value());

  // `def` when the key is missing; else the value (as mapValue reads it) with a text
  // percent-decoded once ("%20" -> " ", "+" stays). A malformed escape or bytes that are no
  // UTF-8 give `def` and the log line "mapValueUrlDecoded; error: ...".
  static Value mapValueUrlDecoded(const Value& map, std::string_view key, const Value& def = Value());

  // mapValue with default false, then: integer -> true exactly when 1; bool unchanged;
  // anything else (texts included) -> false.
  static bool mapValueBool(const Value& map, std::string_view key);

  // The value under key (`def` when missing); an integer is read as its decimal text (so
  // 20240305 is 5 March 2024); a text is parsed as ISO 8601. `def` when there is nothing to
  // parse or parsing fails.
  static std::optional<DateTime> mapParseDateTime(const Value& map, std::string_view key,
                                                  std::optional<DateTime> def = std::nullopt);

  // The number with pattern "##0.0#" in locale de_DE: 3.14159 -> "3,14", 2 -> "2,0",
  // 1234.5 -> "1234,5". Ties round away from zero (1.125 -> "1,13").
  static std::string formatDouble(double number);

  // Typed readers on top of mapValue (same warning for a non-map, same trimming). A value of
  // another kind counts as missing:
  // mapText: the text, else `def`.
  static std::string mapText(const Value& map, std::string_view key, std::string_view def = "");
  // mapTextOpt: the text, or absent when missing, absent or not a text.
  static std::optional<std::string> mapTextOpt(const Value& map, std::string_view key);
  // mapInt: an integer, or a real with an integral value in range; else `def`.
  static int64_t mapInt(const Value& map, std::string_view key, int64_t def = 0);
  // mapDouble: any number; else `def`.
  static double mapDouble(const Value& map, std::string_view key, double def = 0.0);
  // mapList / mapMap: a copy of the list or map; empty otherwise.
  static Value::List mapList(const Value& map, std::string_view key);
  static Value::Map mapMap(const Value& map, std::string_view key);

  // Removes leading and trailing white space (Unicode White_Space and the byte order mark).
  static std::string trim(std::string_view text);
  static std::string trimRight(std::string_view text);
};

}  // namespace zelvor
