// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/record_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/value/value_kind_name.h"

namespace zelvor {
namespace {

// Names a value's kind for failure texts, with the labels passed for an absent value and for a
// real.
std::string kindName(const Value& v) {
  return std::string(valueKindName(v, "absent", "a real"));
}

}  // namespace

// map_ stays nullptr for a non-map, so raw finds nothing and every getter gives its default. The
// mapValue call is made only for its warning.
RecordReader::RecordReader(const Value& record, std::string_view what) : what_(what) {
  if (record.isMap())
    map_ = &record.asMap();
  else
    SUtils::mapValue(record, "");  // the reading rule's warning for a lookup in a non-map
}

// Later failures never overwrite an earlier one, so error() names the record's first problem.
void RecordReader::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

void RecordReader::requireMap() {
  if (!map_) fail(what_ + ": must be a map");
}

bool RecordReader::passOn(const char* tag, std::string* error) const {
  if (ok()) return true;
  if (error)
    *error = error_;
  else
    Log::e(tag, "fromMap; error: " + error_);
  return false;
}

// Builds a text such as "<what>: 'crc_length' must be an integer, not " followed by the kind name
// of the value found.
void RecordReader::wrongKind(std::string_view key, std::string_view expected, const Value& got) {
  fail(what_ + ": '" + std::string(key) + "' must be " + std::string(expected) + ", not " + kindName(got));
}

// A key that is present with a null value counts as missing, so callers fall back to their
// defaults as for an absent key.
const Value* RecordReader::raw(std::string_view key) const {
  if (!map_) return nullptr;
  const Value* v = map_->find(key);
  return (v && !v->isNull()) ? v : nullptr;
}

std::optional<std::string> RecordReader::writtenForm(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Text:
      return SUtils::trim(v.asText());
    case Value::Kind::Int:
      return std::to_string(v.asInt());
    case Value::Kind::Bool:
      return std::string(v.asBool() ? "true" : "false");
    // to_chars gives the shortest form that reads back to the same real. When that form has
    // neither '.' nor 'e', ".0" is appended: 2.0 prints "2" and becomes "2.0", while 2.5 stays
    // "2.5".
    case Value::Kind::Double: {
      const double d = v.asDouble();
      if (std::isnan(d)) return std::string("NaN");
      if (std::isinf(d)) return std::string(d > 0 ? "Infinity" : "-Infinity");
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, d);
      std::string out(buf, res.ptr);
      if (out.find_first_of(".e") == std::string::npos) out += ".0";
      return out;
    }
    default:
      return std::nullopt;
  }
}

std::optional<int64_t> RecordReader::parseInt(std::string_view text) {
  const std::string t = SUtils::trim(text);
  std::string_view s = t;
  bool negative = false;
  // The sign is taken off first because from_chars for an unsigned type accepts no sign at all.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Only digits may follow the sign, so texts like "1_000" or "0x10" give nothing.
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t magnitude = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  // A negative number may reach one more than INT64_MAX, because -9223372036854775808 still fits
  // in 64 bits.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  if (negative)
    return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

std::string RecordReader::textOf(std::string_view key, std::string_view def) {
  return textOfOpt(key).value_or(std::string(def));
}

// A list or map fails as "a text or a number"; a scalar comes back in its written form.
std::optional<std::string> RecordReader::textOfOpt(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  auto text = writtenForm(*v);
  if (!text) wrongKind(key, "a text or a number", *v);
  return text;
}

std::string RecordReader::text(std::string_view key, std::string_view def) {
  return textOpt(key).value_or(std::string(def));
}

// Unlike textOpt, a number here fails: an integer 5 is not read as "5".
std::optional<std::string> RecordReader::textOpt(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  if (!v->isText()) {
    wrongKind(key, "a text", *v);
    return std::nullopt;
  }
  return SUtils::trim(v->asText());
}

// A missing key fails as "is missing". A present non-text fails through text's kind check. Both
// cases give an empty text.
std::string RecordReader::requiredText(std::string_view key) {
  if (!raw(key)) {
    fail(what_ + ": '" + std::string(key) + "' is missing");
    return {};
  }
  return text(key, "");
}

// Only the integer kind counts: a real 4.0 or a text "4" fails and gives def.
int64_t RecordReader::integer(std::string_view key, int64_t def) {
  const Value* v = raw(key);
  if (!v) return def;
  if (!v->isInt()) {
    wrongKind(key, "an integer", *v);
    return def;
  }
  return v->asInt();
}

// An integer 1 is true, while 0 and 2 are false. A text such as "true" fails.
bool RecordReader::boolean(std::string_view key, bool def) {
  const Value* v = raw(key);
  if (!v) return def;
  if (v->isBool()) return v->asBool();
  if (v->isInt()) return v->asInt() == 1;
  wrongKind(key, "a boolean", *v);
  return def;
}

// Never fails the record: a wrong kind, an empty text or a text that does not parse all give def.
// An integer is written in decimal and then parsed as ISO 8601 text.
std::optional<DateTime> RecordReader::date(std::string_view key, std::optional<DateTime> def) {
  const Value* v = raw(key);
  if (!v || !(v->isText() || v->isInt())) return def;
  // As SUtils::mapParseDateTime reads it, without copying the record.
  const std::string text = v->isInt() ? std::to_string(v->asInt()) : SUtils::trim(v->asText());
  if (text.empty()) return def;
  if (auto parsed = DateTime::fromIso8601(text)) return parsed;
  return def;
}

// The pointer refers into the record, so it is valid only while the record lives.
const Value::List* RecordReader::list(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return nullptr;
  if (!v->isList()) {
    wrongKind(key, "a list", *v);
    return nullptr;
  }
  return &v->asList();
}

const Value* RecordReader::map(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return nullptr;
  if (!v->isMap()) {
    wrongKind(key, "a map", *v);
    return nullptr;
  }
  return v;
}

// On overflow the sign of b picks the bound: max plus 1 gives max, and min plus -1 gives min.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t out;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return out;
}

}  // namespace zelvor
