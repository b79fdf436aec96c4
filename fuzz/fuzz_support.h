// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the fuzz targets.
#include <string>

#include "utils/log.h"

namespace zelvor::fuzz {

// Sends every log line nowhere, once per process: the targets look at results, not at logs.
inline void silenceLogs() {
  static const bool quiet = [] {
    Log::setSink([](Log::Level, const std::string&) {});
    return true;
  }();
  (void)quiet;
}

}  // namespace zelvor::fuzz
