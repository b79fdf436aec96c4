// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AppUpdate: what the update feed names: the published version, its file and its folder on the
// application web host.
#include <optional>
#include <string>

#include "utils/value/value.h"

namespace zelvor {

struct AppUpdate {
  static constexpr const char* tag = "AppUpdate";

  std::string appRevision;
  std::string appDir;
  std::string appFileName;

  // The feed's map: "App-Revision" must be a text (a YAML number such as 1.2 is none: nothing,
  // with the reason in *error); "App-Dir" and "App-Filename" default to "".
  static std::optional<AppUpdate> fromMap(const Value::Map& map, std::string* error = nullptr);
};

}  // namespace zelvor
