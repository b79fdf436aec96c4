// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/date_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace zelvor {
namespace {

using test::TzGuard;

TEST(DateTimeTest, ParsesPeerForms) {
  // TzGuard sets the local zone for this scope; forms without an offset take Berlin's offset for
  // that date, 3600 in March and 7200 in July.
  TzGuard tz("Europe/Berlin");
  struct Case {
    const char* text;
    int y, mo, d, h, mi, s, us, offset;
  };
  const Case cases[] = {
      {"2024-03-05T14:07:00", 2024, 3, 5, 14, 7, 0, 0, 3600},
      {"2024-03-05T14:07:00.123", 2024, 3, 5, 14, 7, 0, 123000, 3600},
      {"2024-03-05T14:07:00.123456", 2024, 3, 5, 14, 7, 0, 123456, 3600},
      {"2024-03-05T14:07:00.1234567", 2024, 3, 5, 14, 7, 0, 123456, 3600},
      {"2024-03-05T14:07:00Z", 2024, 3, 5, 14, 7, 0, 0, 0},
      {"2024-03-05T14:07:00.5+01:00", 2024, 3, 5, 14, 7, 0, 500000, 3600},
      {"2024-03-05T14:07:00-0530", 2024, 3, 5, 14, 7, 0, 0, -19800},
      {"2024-03-05 14:07", 2024, 3, 5, 14, 7, 0, 0, 3600},
      {"2024-03-05", 2024, 3, 5, 0, 0, 0, 0, 3600},
      {"20240305", 2024, 3, 5, 0, 0, 0, 0, 3600},
      {"20240305T140700", 2024, 3, 5, 14, 7, 0, 0, 3600},
      {"2024-07-01T12:00:00", 2024, 7, 1, 12, 0, 0, 0, 7200},  // summer time
      {"2024-02-29", 2024, 2, 29, 0, 0, 0, 0, 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto dt = DateTime::fromIso8601(c.text);
    ASSERT_TRUE(dt.has_value());
    EXPECT_EQ(dt->year(), c.y);
    EXPECT_EQ(dt->month(), c.mo);
    EXPECT_EQ(dt->day(), c.d);
    EXPECT_EQ(dt->hour(), c.h);
    EXPECT_EQ(dt->minute(), c.mi);
    EXPECT_EQ(dt->second(), c.s);
    EXPECT_EQ(dt->microsecond(), c.us);
    EXPECT_EQ(dt->offsetSeconds(), c.offset);
  }
}

TEST(DateTimeTest, RejectsMalformedAndOutOfRange) {
  // Refused: too short, unpadded fields, month 13, February 29 in a non-leap year, hour 24, minute
  // 60, an empty fraction, offset +25:00, trailing text, a bare 'T', and a compact time without
  // minutes.
  for (const char* text : {"", "2024", "2024-3-5", "2024-13-01", "2023-02-29", "2024-03-05T24:00:00",
                           "2024-03-05T14:60", "2024-03-05T14:07:00.", "2024-03-05T14:07:00+25:00",
                           "2024-03-05x", "2024-03-05T14:07:00Zjunk", "abc", "2024-03-05T", "20240305T14"}) {
    EXPECT_FALSE(DateTime::fromIso8601(text).has_value()) << text;
  }
}

TEST(DateTimeTest, StoredFormHasMillisecondsAndMicrosecondsWhenNotZero) {
  // Milliseconds are always written, even as .000; six digits appear only when the microseconds
  // are not a multiple of 1000, so 2000 gives .002 and 7 gives .000007.
  EXPECT_EQ(DateTime::withOffset(2024, 3, 5, 14, 7, 0, 123000, 0)->toIsoLocal(), "2024-03-05T14:07:00.123");
  EXPECT_EQ(DateTime::withOffset(2024, 3, 5, 14, 7, 0, 123456, 0)->toIsoLocal(),
            "2024-03-05T14:07:00.123456");
  EXPECT_EQ(DateTime::withOffset(2024, 3, 6, 9, 0, 1, 2000, 0)->toIsoLocal(), "2024-03-06T09:00:01.002");
  EXPECT_EQ(DateTime::withOffset(2024, 3, 6, 9, 0, 1, 0, 0)->toIsoLocal(), "2024-03-06T09:00:01.000");
  EXPECT_EQ(DateTime::withOffset(2024, 3, 6, 9, 0, 1, 7, 0)->toIsoLocal(), "2024-03-06T09:00:01.000007");
}

TEST(DateTimeTest, StoredFormReadsBackToTheSameInstant) {
  TzGuard tz("Europe/Berlin");
  const auto a = DateTime::local(2024, 3, 5, 14, 7, 0, 123456);
  ASSERT_TRUE(a);
  // The stored form carries no offset, so it is read back in the same local zone, and it must give
  // the same instant.
  const auto b = DateTime::fromIso8601(a->toIsoLocal());
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(b->toIsoLocal(), "2024-03-05T14:07:00.123456");
}

TEST(DateTimeTest, ComparesByInstant) {
  const auto utc = *DateTime::withOffset(2024, 3, 5, 13, 0, 0, 0, 0);
  const auto berlin = *DateTime::withOffset(2024, 3, 5, 14, 0, 0, 0, 3600);
  const auto later = *DateTime::withOffset(2024, 3, 5, 14, 0, 0, 1, 3600);
  // 13:00 UTC and 14:00 at +01:00 are equal, so comparison goes by instant and not by clock
  // fields.
  EXPECT_EQ(utc, berlin);
  EXPECT_LT(berlin, later);
  EXPECT_GT(later, utc);
  EXPECT_LE(utc, berlin);
}

TEST(DateTimeTest, ToLocalKeepsTheInstant) {
  TzGuard tz("America/New_York");
  // 10:05 UTC in December is 05:05 in New York at -5 hours; the instant and the fraction stay the
  // same.
  const auto z = *DateTime::fromIso8601("2026-12-14T10:05:09.250Z");
  const auto local = z.toLocal();
  EXPECT_EQ(local, z);
  EXPECT_EQ(local.hour(), 5);
  EXPECT_EQ(local.offsetSeconds(), -5 * 3600);
  EXPECT_EQ(local.microsecond(), 250000);
}

TEST(DateTimeTest, NowIsLocal) {
  TzGuard tz("Asia/Kolkata");
  const auto now = DateTime::now();
  // Kolkata is 5.5 hours ahead, 19800 seconds, which also shows that half-hour offsets are kept.
  EXPECT_EQ(now.offsetSeconds(), 5 * 3600 + 1800);
  EXPECT_GT(now.year(), 2023);
}

}  // namespace
}  // namespace zelvor
