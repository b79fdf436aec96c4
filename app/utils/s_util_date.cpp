// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/s_util_date.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

#include "utils/log.h"

namespace zelvor {

std::string SUtilDate::convertToMessageDate(const DateTime& dateTime) {
  const int offsetHours = dateTime.offsetSeconds() / 3600;  // truncates toward zero
  std::string text = dateTime.toIsoLocal().substr(0, 19);
  text += offsetHours >= 0 ? "+" : "-";
  text += twoDigits(std::abs(offsetHours)) + ":00";
  Log::d(tag, "convertToMessageDate: " + text);
  return text;
}

std::string SUtilDate::twoDigits(int n) {
  if (n >= 0 && n <= 9) return "0" + std::to_string(n);
  return std::to_string(n);
}

std::string SUtilDate::shortDate(std::string_view localeName, const DateTime& dateTime) {
  std::string name(localeName);
  for (char& c : name)
    if (c == '-') c = '_';
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
      icu::UnicodeString(u"yMd"), icu::Locale(name.c_str()), status));
  if (U_FAILURE(status) || !format) {
    Log::e(tag, std::string("shortDate; error: ") + u_errorName(status));
    return dateTime.toIsoLocal().substr(0, 10);
  }
  // Format the wall-clock fields as they are: treat them as UTC and format in UTC.
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
  const auto utc = DateTime::withOffset(dateTime.year(), dateTime.month(), dateTime.day(), 12, 0, 0, 0, 0);
  const UDate when = static_cast<UDate>(utc->epochMicros() / 1000);
  icu::UnicodeString out;
  format->format(when, out);
  std::string text;
  out.toUTF8String(text);
  return _createShortYear(dateTime, text);
}

std::string SUtilDate::_createShortYear(const DateTime& dateTime, std::string_view text) {
  const std::string year = std::to_string(dateTime.year());
  const std::string shortYear = twoDigits(dateTime.year() % 100);
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(year, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out += shortYear;
    pos = hit + year.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace zelvor
