// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the main loop of a core test until a condition holds (bounded, never a fixed wait).
#include <chrono>
#include <functional>

#include "async/async.h"

namespace zelvor::test {

// Iterates the main context until done() or `seconds` have passed; done() at the end. The bound
// only keeps a broken test from hanging: the test waits for its state, not for time.
inline bool pumpUntil(const std::function<bool()>& done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) detail::iterateMainContext(false);
  return done();
}

}  // namespace zelvor::test
