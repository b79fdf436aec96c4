// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads JSON text (a key service's status record, the server list file) into a Value, with the
// same kinds the YAML reader gives: null, bool, integer, double, text, list, map (keys in the
// order of the text; a repeated key keeps its last value). Nesting deeper than kMaxDepth fails.
// Never throws.
#include <optional>
#include <string>
#include <string_view>

#include "utils/value/value.h"

namespace zelvor {

class JsonReader {
 public:
  static constexpr int kMaxDepth = 64;
  // The value of the text; absent with *error set when it is no JSON or nests too deeply.
  static std::optional<Value> read(std::string_view text, std::string* error = nullptr);
};

}  // namespace zelvor
