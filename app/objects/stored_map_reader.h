// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Strict reading of a stored profile's maps: a missing key or an absent value is "absent", a
// value of the wrong kind is an error. The first error is kept; the readers go on returning
// defaults so that a caller can check once at the end. Error texts name the key and the kind
// found, never the value (stored values may be wrapped secrets).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/date_time.h"
#include "utils/value/value.h"

namespace zelvor {

class StoredMapReader {
 public:
  explicit StoredMapReader(const Value::Map& map) : map_(map) {}

  // A text, trimmed of surrounding white space.
  std::optional<std::string> text(std::string_view key);
  // A text in ISO 8601 form (an integer counts as its decimal text, e.g. 20240305).
  std::optional<DateTime> date(std::string_view key);
  // A list whose items are all texts (trimmed); empty when missing.
  std::vector<std::string> textList(std::string_view key);
  // The list under key, or nullptr when missing or absent.
  const Value::List* list(std::string_view key);
  // The raw value, or nullptr when missing or absent.
  const Value* value(std::string_view key) const;

  void fail(std::string error) {
    if (error_.empty()) error_ = std::move(error);
  }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  static std::string kindName(const Value& v);

 private:
  const Value::Map& map_;
  std::string error_;
};

}  // namespace zelvor
