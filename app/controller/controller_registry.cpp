// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/controller_registry.h"

#include <vector>

namespace zelvor {

ControllerRegistry& ControllerRegistry::instance() {
  static ControllerRegistry registry;
  return registry;
}

void ControllerRegistry::releaseRoute(int routeId) {
  if (routeId == 0) return;
  // Dropped after the loop: a destructor may use the registry.
  std::vector<std::shared_ptr<void>> released;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.routeId == routeId) {
      if (it->second.controller) it->second.controller->cancelOwnedFlows();
      released.push_back(std::move(it->second.object));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zelvor
