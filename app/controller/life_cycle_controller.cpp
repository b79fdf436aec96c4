// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/life_cycle_controller.h"

#include "utils/log.h"

namespace zelvor {

// Each of the four states gives its enumerator name after "AppLifecycleState."; a value outside
// them, such as one cast from an integer, leaves the switch and gets the "unknown" text.
std::string toString(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      return "AppLifecycleState.resumed";
    case AppLifecycleState::inactive:
      return "AppLifecycleState.inactive";
    case AppLifecycleState::paused:
      return "AppLifecycleState.paused";
    case AppLifecycleState::detached:
      return "AppLifecycleState.detached";
  }
  return "AppLifecycleState.unknown";
}

// Logging is its only effect, and nothing is logged once onClose has cleared observing_.
void LifeCycleController::didChangeAppLifecycleState(AppLifecycleState state) {
  if (!observing_) return;
  Log::d(tag, "didChangeAppLifecycleState: " + toString(state));
}

}  // namespace zelvor
