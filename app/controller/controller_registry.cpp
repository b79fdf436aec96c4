#include "controller/controller_registry.h"

namespace zelvor {

ControllerRegistry& ControllerRegistry::instance() {
  static ControllerRegistry registry;
  return registry;
}

void ControllerRegistry::releaseRoute(int routeId) {
  if (routeId == 0) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.routeId == routeId)
      it = entries_.erase(it);
    else
      ++it;
  }
}

}  // namespace zelvor
