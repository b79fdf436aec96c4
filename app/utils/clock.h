// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time source of the model and the current profile: the local clock, which tests may
// replace to get fixed dates in stored profiles and file names.
#include <functional>

#include "utils/date_time.h"

namespace zelvor {

class Clock {
 public:
  // The current local date and time (or the test clock's).
  static DateTime now();

  // Replaces the clock; an empty function restores the real one.
  static void setForTests(std::function<DateTime()> clock);
};

}  // namespace zelvor
