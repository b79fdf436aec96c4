// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/date_time.h"

#include <glib.h>

#include <cstdio>

namespace zelvor {
namespace {

bool isLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; fieldsValid tests the month before the day, so the short-circuit && never
  // lets an out-of-range month index the table.
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool fieldsValid(int y, int mo, int d, int h, int mi, int s, int us) {
  return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo) && h >= 0 &&
         h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59 && us >= 0 && us <= 999999;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so the leap day falls at the end of a year. For 1970-01-01: y
  // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t floorDiv(int64_t a, int64_t b) {
  // Rounds toward negative infinity: floorDiv(-1, 1000000) is -1 rather than 0, so the remainder
  // stays in 0..999999 for instants before 1970.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Reads exactly n digits at text[pos]; advances pos.
bool digits(std::string_view text, size_t& pos, int n, int& out) {
  // On failure pos and out are left unchanged; out is written only after all n characters are
  // digits.
  if (pos + n > text.size()) return false;
  int v = 0;
  for (int k = 0; k < n; ++k) {
    const char c = text[pos + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += n;
  out = v;
  return true;
}

// The date-time a GLib value holds, with the given microsecond.
std::optional<DateTime> fromGlib(GDateTime* dt, int microsecond) {
  // GLib gives the UTC offset as a time span in microseconds; dividing by G_TIME_SPAN_SECOND turns
  // it into seconds.
  return DateTime::withOffset(g_date_time_get_year(dt), g_date_time_get_month(dt),
                              g_date_time_get_day_of_month(dt), g_date_time_get_hour(dt),
                              g_date_time_get_minute(dt), g_date_time_get_second(dt), microsecond,
                              static_cast<int>(g_date_time_get_utc_offset(dt) / G_TIME_SPAN_SECOND));
}

}  // namespace

DateTime DateTime::now() {
  GDateTime* dt = g_date_time_new_now_local();
  auto r = fromGlib(dt, g_date_time_get_microsecond(dt));
  g_date_time_unref(dt);
  // If the GLib fields were rejected, the private default 1970-01-01T00:00:00 at offset zero is
  // returned.
  return r.value_or(DateTime());
}

std::optional<DateTime> DateTime::local(int year, int month, int day, int hour, int minute, int second,
                                        int microsecond) {
  if (!fieldsValid(year, month, day, hour, minute, second, microsecond)) return std::nullopt;
  GTimeZone* tz = g_time_zone_new_local();
  GDateTime* dt = g_date_time_new(tz, year, month, day, hour, minute, second);
  g_time_zone_unref(tz);
  // A null result means GLib rejected the fields for the local zone.
  if (!dt) return std::nullopt;
  auto r = fromGlib(dt, microsecond);
  g_date_time_unref(dt);
  return r;
}

std::optional<DateTime> DateTime::withOffset(int year, int month, int day, int hour, int minute, int second,
                                             int microsecond, int offsetSeconds) {
  if (!fieldsValid(year, month, day, hour, minute, second, microsecond)) return std::nullopt;
  // Offsets are limited to a full day either way, 86400 seconds.
  if (offsetSeconds < -24 * 3600 || offsetSeconds > 24 * 3600) return std::nullopt;
  DateTime r;
  r.year_ = year, r.month_ = month, r.day_ = day, r.hour_ = hour, r.minute_ = minute, r.second_ = second;
  r.microsecond_ = microsecond;
  r.offsetSeconds_ = offsetSeconds;
  return r;
}

std::optional<DateTime> DateTime::fromIso8601(std::string_view t) {
  size_t p = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, us = 0;
  if (!digits(t, p, 4, y)) return std::nullopt;
  // A '-' after the year selects the extended form, which then demands a second '-' as well, so
  // "2024-0305" fails while "20240305" reads the digits back to back.
  const bool extended = p < t.size() && t[p] == '-';
  if (extended) ++p;
  if (!digits(t, p, 2, mo)) return std::nullopt;
  if (extended) {
    if (p >= t.size() || t[p] != '-') return std::nullopt;
    ++p;
  }
  if (!digits(t, p, 2, d)) return std::nullopt;
  std::optional<int> offset;
  if (p < t.size()) {
    // Anything after the date must begin with 'T', 't' or a space; a date alone stays midnight
    // with no zone.
    if (t[p] != 'T' && t[p] != 't' && t[p] != ' ') return std::nullopt;
    ++p;
    if (!digits(t, p, 2, h)) return std::nullopt;
    const bool colon = p < t.size() && t[p] == ':';
    if (colon) ++p;
    if (!digits(t, p, 2, mi)) return std::nullopt;
    // Seconds are optional: in extended form they follow a ':', in basic form a digit; "14:07"
    // leaves s at 0.
    if (p < t.size() && (colon ? t[p] == ':' : (t[p] >= '0' && t[p] <= '9'))) {
      if (colon) ++p;
      if (!digits(t, p, 2, s)) return std::nullopt;
      if (p < t.size() && (t[p] == '.' || t[p] == ',')) {
        ++p;
        int n = 0;
        // Only the first six digits count: ".5" gives n = 1 and us = 5, padded to 500000;
        // ".1234567" keeps 123456 and drops the 7.
        while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
          if (n < 6) us = us * 10 + (t[p] - '0');
          ++n, ++p;
        }
        if (n == 0) return std::nullopt;
        for (; n < 6; ++n) us *= 10;
      }
    }
    if (p < t.size()) {
      if (t[p] == 'Z' || t[p] == 'z') {
        offset = 0;
        ++p;
      } else if (t[p] == '+' || t[p] == '-') {
        const int sign = t[p] == '-' ? -1 : 1;
        ++p;
        int oh = 0, om = 0;
        if (!digits(t, p, 2, oh)) return std::nullopt;
        // The minutes are optional: "+01" gives 1 hour, while "+0100" and "+01:00" both read 00;
        // "+01:" fails because digits must follow the colon.
        if (p < t.size()) {
          if (t[p] == ':') ++p;
          if (!digits(t, p, 2, om)) return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        // E.g. "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
        offset = sign * (oh * 3600 + om * 60);
      }
    }
    // Any leftover character, such as an unknown zone letter, rejects the whole text.
    if (p != t.size()) return std::nullopt;
  }
  if (offset) return withOffset(y, mo, d, h, mi, s, us, *offset);
  // A text without a zone takes the local zone's offset for that wall-clock time.
  return local(y, mo, d, h, mi, s, us);
}

std::string DateTime::toIsoLocal() const {
  char buf[48];
  // 123456 microseconds gives ms 123 and rest 456, written ".123456"; 123000 gives ".123".
  const int ms = microsecond_ / 1000;
  const int rest = microsecond_ % 1000;
  if (rest != 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%03d", year_, month_, day_, hour_,
                  minute_, second_, ms, rest);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year_, month_, day_, hour_, minute_,
                  second_, ms);
  }
  return buf;
}

int64_t DateTime::epochMicros() const {
  const int64_t days = daysFromCivil(year_, static_cast<unsigned>(month_), static_cast<unsigned>(day_));
  // Subtracting the offset turns wall-clock time into UTC: 14:00 at +01:00 (3600) is 13:00Z.
  const int64_t secs = days * 86400 + hour_ * 3600 + minute_ * 60 + second_ - offsetSeconds_;
  return secs * 1000000 + microsecond_;
}

DateTime DateTime::toLocal() const {
  const int64_t micros = epochMicros();
  // The floored seconds keep micros - secs * 1000000 in 0..999999 for negative epochs too.
  const int64_t secs = floorDiv(micros, 1000000);
  GDateTime* utc = g_date_time_new_from_unix_utc(secs);
  // If GLib fails, the value comes back unchanged with its own offset.
  if (!utc) return *this;
  GDateTime* dt = g_date_time_to_local(utc);
  g_date_time_unref(utc);
  if (!dt) return *this;
  auto r = fromGlib(dt, static_cast<int>(micros - secs * 1000000));
  g_date_time_unref(dt);
  return r.value_or(*this);
}

}  // namespace zelvor
