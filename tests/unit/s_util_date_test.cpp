// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/s_util_date.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace zelvor {
namespace {

using test::TzGuard;

// Each case sets the process zone and builds the same instant twice: once as local wall-clock time
// and once from UTC through toLocal. The expected string therefore depends only on that zone's
// offset on the date, and the 123456 microseconds never appear in the result.
TEST(SUtilDateTest, ConvertToMessageDateInLocalZones) {
  struct Case {
    const char* tz;
    int hour, minute;  // local wall-clock time of 2026-12-14T10:05:09Z
    const char* expected;
  };
  const Case cases[] = {
      {"Europe/Berlin", 11, 5, "2026-12-14T11:05:09+01:00"},
      {"UTC", 10, 5, "2026-12-14T10:05:09+00:00"},
      {"America/New_York", 5, 5, "2026-12-14T05:05:09-05:00"},
      {"Asia/Kolkata", 15, 35, "2026-12-14T15:35:09+05:00"},     // +05:30 truncated
      {"America/St_Johns", 6, 35, "2026-12-14T06:35:09-03:00"},  // -03:30 truncated toward zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    // The zone stays set for the rest of this iteration, which covers both DateTime::local and
    // toLocal.
    TzGuard tz(c.tz);
    const auto local = DateTime::local(2026, 12, 14, c.hour, c.minute, 9, 123456);
    ASSERT_TRUE(local);
    const auto fromUtc = DateTime::fromIso8601("2026-12-14T10:05:09.123456Z")->toLocal();
    EXPECT_EQ(*local, fromUtc);
    // The capture starts after the dates are built, so exactly one Debug line from the conversion
    // is expected.
    test::LogCapture log;
    EXPECT_EQ(SUtilDate::convertToMessageDate(*local), c.expected);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{Log::format(Log::Level::Debug, "SUtilDate",
                                                   std::string("convertToMessageDate: ") + c.expected)});
  }
}

// -1800 seconds prints +00:00 and 12h45m prints +12:00: only whole hours of the offset are shown,
// and a negative offset under an hour loses its sign.
TEST(SUtilDateTest, ConvertToMessageDateOffsetsBelowAnHour) {
  EXPECT_EQ(SUtilDate::convertToMessageDate(*DateTime::withOffset(2024, 1, 2, 3, 4, 5, 0, -1800)),
            "2024-01-02T03:04:05+00:00");
  EXPECT_EQ(
      SUtilDate::convertToMessageDate(*DateTime::withOffset(2024, 1, 2, 3, 4, 5, 0, 45 * 60 + 12 * 3600)),
      "2024-01-02T03:04:05+12:00");
}

// Padding applies only to single digits 0 to 9; 100 keeps three digits and -3 gets no zero.
TEST(SUtilDateTest, TwoDigits) {
  EXPECT_EQ(SUtilDate::twoDigits(7), "07");
  EXPECT_EQ(SUtilDate::twoDigits(0), "00");
  EXPECT_EQ(SUtilDate::twoDigits(12), "12");
  EXPECT_EQ(SUtilDate::twoDigits(100), "100");
  EXPECT_EQ(SUtilDate::twoDigits(-3), "-3");
}

// The expected day is the one of the date's own offset. 23:30 at -05:00 is already 6 March in UTC,
// yet both locales expect the 5th. "de" and "de-DE" give day.month.year and "en-US" gives
// month/day/year, with no leading zeros on day or month and a two-digit year.
TEST(SUtilDateTest, ShortDate) {
  const auto date = *DateTime::withOffset(2024, 3, 5, 23, 30, 0, 0, -5 * 3600);
  EXPECT_EQ(SUtilDate::shortDate("de", date), "5.3.24");
  EXPECT_EQ(SUtilDate::shortDate("de-DE", date), "5.3.24");
  EXPECT_EQ(SUtilDate::shortDate("en-US", date), "3/5/24");
  // Midnight at +14:00 is still 23 December in UTC, but the 24th is expected, and the year 2005
  // keeps its zero as "05".
  const auto early = *DateTime::withOffset(2005, 12, 24, 0, 0, 0, 0, 14 * 3600);
  EXPECT_EQ(SUtilDate::shortDate("de", early), "24.12.05");
  EXPECT_EQ(SUtilDate::shortDate("en-US", early), "12/24/05");
}

// Each "2024" matching the date's year becomes "24"; a text with another year comes back
// unchanged.
TEST(SUtilDateTest, CreateShortYearReplacesEveryOccurrence) {
  const auto date = *DateTime::withOffset(2024, 3, 5, 0, 0, 0, 0, 0);
  EXPECT_EQ(SUtilDate::_createShortYear(date, "5.3.2024 - 2024"), "5.3.24 - 24");
  EXPECT_EQ(SUtilDate::_createShortYear(date, "5.3.2023"), "5.3.2023");
}

}  // namespace
}  // namespace zelvor
