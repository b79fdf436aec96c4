// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/clock.h"

#include <utility>

namespace zelvor {

namespace {
// Empty until a test sets it, so now() uses the real clock.
std::function<DateTime()>& testClock() {
  static std::function<DateTime()> clock;
  return clock;
}
}  // namespace

DateTime Clock::now() {
  // Once set, the test clock answers for every caller in the process.
  if (auto& clock = testClock()) return clock();
  return DateTime::now();
}

void Clock::setForTests(std::function<DateTime()> clock) {
  testClock() = std::move(clock);
}

}  // namespace zelvor
