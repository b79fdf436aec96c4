// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a voting takes comments (its `comment_rules`).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/value/value.h"

namespace zelvor {

struct CommentRules {
  static constexpr const char* tag = "CommentRules";

  // 1: a comment on the whole voting; 2: one per option; 3: both; other values: no comments.
  int64_t acceptance = -1;
  // The most characters a comment box accepts.
  int64_t maxLength = -1;
  // 1: every option's comment is requested; 2: requested when the option's vote is one of
  // mandateValues; other values: none requested.
  int64_t mandateType = -1;
  std::vector<int64_t> mandateValues;

  // Each integer is read from the text of its value ("3" and 3 both give 3); a missing key
  // gives -1, a value that is no integer gives -1 (maxLength: 299). A record that is no map or
  // a `mandate_values` that is no list of integers is malformed: nothing, with the failure in
  // *error (logged when error is nullptr).
  static std::optional<CommentRules> fromMap(const Value& map, std::string* error = nullptr);
};

}  // namespace zelvor
