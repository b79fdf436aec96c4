// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Field reader for the records of server replies. It applies the house reading rule: a missing
// key or an absent value gives the default; a text is trimmed; "text of" a value is its written
// form (an integer 5 gives "5"). A value of the wrong kind where a kind is required marks the
// record as malformed: the reader keeps the first such failure in error() and the record's
// fromMap gives nothing. Lists and maps are looked at in place, never copied.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/date_time.h"
#include "utils/value/value.h"

namespace zelvor {

class RecordReader {
 public:
  // `what` names the record in failure texts ("Voting", "comment_rules", ...). A record that is
  // no map reads as an empty one, with the usual warning of SUtils::mapValue.
  RecordReader(const Value& record, std::string_view what);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Marks the record as malformed (the first failure is kept).
  void fail(std::string message);
  // Marks a record that is no map as malformed ("<what>: must be a map").
  void requireMap();
  // Hands the failure on: into *error, or logged under `tag` when error is nullptr. True when
  // the record was read without failure.
  bool passOn(const char* tag, std::string* error) const;

  // The value under key; nullptr when it is missing or absent.
  const Value* raw(std::string_view key) const;

  // The written form of a scalar (trimmed), `def` when missing; a list or map fails.
  std::string textOf(std::string_view key, std::string_view def);
  std::optional<std::string> textOfOpt(std::string_view key);
  // A text (trimmed), `def` when missing; any other kind fails.
  std::string text(std::string_view key, std::string_view def);
  std::optional<std::string> textOpt(std::string_view key);
  // A text that must be present.
  std::string requiredText(std::string_view key);
  // An integer, `def` when missing; any other kind fails.
  int64_t integer(std::string_view key, int64_t def);
  // A boolean (an integer counts as true exactly when 1), `def` when missing; others fail.
  bool boolean(std::string_view key, bool def);
  // A date read from a text or an integer; `def` when missing or unreadable.
  std::optional<DateTime> date(std::string_view key, std::optional<DateTime> def = std::nullopt);
  // A list or a map in place; nullptr when missing; another kind fails.
  const Value::List* list(std::string_view key);
  const Value* map(std::string_view key);

  // The written form of a scalar value: texts trimmed, integers in decimal, reals with at
  // least one decimal ("2.0"), booleans "true"/"false"; nothing for a list, map or absent.
  static std::optional<std::string> writtenForm(const Value& value);
  // A decimal integer with an optional sign (surrounding white space allowed); nothing when the
  // text is not one or does not fit 64 bits.
  static std::optional<int64_t> parseInt(std::string_view text);

 private:
  void wrongKind(std::string_view key, std::string_view expected, const Value& got);

  const Value::Map* map_ = nullptr;
  std::string what_;
  std::string error_;
};

// Saturating sum of two counts, so that hostile counts cannot overflow.
int64_t saturatingAdd(int64_t a, int64_t b);

}  // namespace zelvor
