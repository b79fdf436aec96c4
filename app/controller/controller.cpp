#include "controller/controller.h"

#include <vector>

namespace zelvor {

void Controller::updateMe() {
  // Copy first: a listener may add or remove listeners while being called.
  std::vector<Listener> current;
  current.reserve(listeners_.size());
  for (const auto& [id, l] : listeners_) current.push_back(l);
  for (const auto& l : current) l();
}

int Controller::addListener(Listener listener) {
  const int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void Controller::removeListener(int id) { listeners_.erase(id); }

}  // namespace zelvor
