// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/s_util_date.h"

#include <cstdlib>
#include <memory>

#include "utils/icu_library.h"
#include "utils/log.h"

namespace zelvor {

std::string SUtilDate::convertToMessageDate(const DateTime& dateTime) {
  // An offset of -1800 seconds gives 0 hours, so the sign is "+" and the text ends "+00:00".
  const int offsetHours = dateTime.offsetSeconds() / 3600;  // truncates toward zero
  // The first 19 characters are the date and time to the second.
  std::string text = dateTime.toIsoLocal().substr(0, 19);
  text += offsetHours >= 0 ? "+" : "-";
  text += twoDigits(std::abs(offsetHours)) + ":00";
  Log::d(tag, "convertToMessageDate: " + text);
  return text;
}

std::string SUtilDate::twoDigits(int n) {
  // Negative numbers get no padding (-5 gives "-5"), so convertToMessageDate passes the absolute
  // value.
  if (n >= 0 && n <= 9) return "0" + std::to_string(n);
  return std::to_string(n);
}

std::string SUtilDate::shortDate(std::string_view localeName, const DateTime& dateTime) {
  std::string name(localeName);
  for (char& c : name)
    if (c == '-') c = '_';
  // Format the wall-clock fields as they are: treat them as UTC and format in UTC.
  const auto utc = DateTime::withOffset(dateTime.year(), dateTime.month(), dateTime.day(), 12, 0, 0, 0, 0);
  // epochMicros / 1000 is milliseconds since the epoch.
  const double when = static_cast<double>(utc->epochMicros() / 1000);
  const auto text = IcuLibrary::formatSkeleton(when, u"yMd", name.c_str());
  // The fallback is the ISO date, which keeps the four-digit year.
  if (!text) return dateTime.toIsoLocal().substr(0, 10);
  return _createShortYear(dateTime, *text);
}

// Year 2024 turns "5.3.2024" into "5.3.24"; year 2005 gives "05" through twoDigits.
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
    // The search resumes after the replaced year, so each occurrence is replaced once, without
    // overlaps.
    pos = hit + year.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace zelvor
