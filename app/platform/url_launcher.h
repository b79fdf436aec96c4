// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens an address outside the application (the system browser, the mail program).
#include <string>

#include "async/task.h"

namespace zelvor {

struct LaunchResult {
  bool ok = false;
  // "Could not launch " + url when the platform could not open it.
  std::string error;
};

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;

  virtual Task<LaunchResult> launchURL(std::string url) = 0;

  static std::string couldNotLaunch(const std::string& url) { return "Could not launch " + url; }
};

}  // namespace zelvor
