// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A calendar date and wall-clock time with microseconds, together with its offset from UTC.
//
// Values made from local input (now(), local(), a text without zone) carry the offset that the
// local time zone (TZ) has at that moment. A parsed text with a zone keeps the wall-clock time
// and offset it was written with; toLocal() converts it. Comparison is by the instant.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvor {

class DateTime {
 public:
  // The current local date and time.
  static DateTime now();

  // Reads the ISO 8601 forms a peer writes: "2024-03-05", "20240305", "2024-03-05T14:07:00"
  // (also with " " instead of "T", without seconds, or in basic form "20240305T140700"), a
  // fraction of any length after "." or "," (digits beyond microseconds are cut off) and an
  // optional zone "Z", "+01:00", "+0100" or "+01". Without a zone the time is local. Invalid
  // fields (month 13, 30 February, hour 24, ...) give absent; nothing is rolled over.
  static std::optional<DateTime> fromIso8601(std::string_view text);

  // A local date-time from its fields (absent when a field is out of range). A wall-clock time
  // that the local zone skips (a daylight-saving gap) is moved forward as the zone rules say.
  static std::optional<DateTime> local(int year, int month, int day, int hour = 0, int minute = 0,
                                       int second = 0, int microsecond = 0);
  // A date-time with a given offset from UTC in seconds (absent when a field is out of range).
  static std::optional<DateTime> withOffset(int year, int month, int day, int hour, int minute, int second,
                                            int microsecond, int offsetSeconds);

  // Stored form: local date-time with milliseconds and, when not zero, microseconds, no zone:
  // 2024-03-05T14:07:00.123 or 2024-03-05T14:07:00.123456.
  std::string toIsoLocal() const;

  // The same instant in the local time zone.
  DateTime toLocal() const;

  // Microseconds since 1970-01-01T00:00:00Z.
  int64_t epochMicros() const;

  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  int hour() const { return hour_; }
  int minute() const { return minute_; }
  int second() const { return second_; }
  int microsecond() const { return microsecond_; }
  int offsetSeconds() const { return offsetSeconds_; }

  std::strong_ordering operator<=>(const DateTime& other) const {
    return epochMicros() <=> other.epochMicros();
  }
  bool operator==(const DateTime& other) const { return epochMicros() == other.epochMicros(); }

 private:
  DateTime() = default;
  int year_ = 1970, month_ = 1, day_ = 1, hour_ = 0, minute_ = 0, second_ = 0, microsecond_ = 0;
  int offsetSeconds_ = 0;
};

}  // namespace zelvor
