// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/change_notifier.h"

#include <vector>

namespace zelvor {

void ChangeNotifier::updateMe() {
  // The ids of this dispatch first: a listener may add or remove listeners while being called.
  std::vector<int> ids;
  ids.reserve(listeners_.size());
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (int id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;  // removed by an earlier listener
    // A copy: the listener may remove itself while it runs.
    Listener listener = it->second;
    listener();
  }
}

int ChangeNotifier::addListener(Listener listener) {
  const int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void ChangeNotifier::removeListener(int id) { listeners_.erase(id); }

}  // namespace zelvor
