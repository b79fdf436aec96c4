// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared helpers of the record reader tests: records are written as YAML, as a server sends them.
#include <string_view>

#include "utils/value/value.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor::test {

inline Value yamlRecord(std::string_view text) {
  return Value(YamlConverter::toMap(text));
}

}  // namespace zelvor::test
