// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Date texts: the Date field of request messages and short dates for screens.
#include <string>
#include <string_view>

#include "utils/date_time.h"

namespace zelvor {

class SUtilDate {
 public:
  static constexpr const char* tag = "SUtilDate";

  // "2026-12-14T11:05:09+01:00": seconds precision, offset in whole hours truncated toward
  // zero (+05:30 gives "+05:00", -03:30 gives "-03:00"). Logs the text at debug level.
  static std::string convertToMessageDate(const DateTime& dateTime);

  // Decimal text of n with a leading "0" when n is between 0 and 9.
  static std::string twoDigits(int n);

  // The locale's numeric "yMd" date with a two-digit year: "de" -> 5.3.24, "en-US" -> 3/5/24.
  // `localeName` is a language tag ("de", "de-DE", "en-US"); unknown names fall back to ICU's
  // root pattern.
  static std::string shortDate(std::string_view localeName, const DateTime& dateTime);

  // Replaces every occurrence of the four-digit year of dateTime in text by its last two digits.
  static std::string _createShortYear(const DateTime& dateTime, std::string_view text);
};

}  // namespace zelvor
