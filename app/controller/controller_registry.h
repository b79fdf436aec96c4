// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Process-wide registry of controllers keyed by type. Permanent registrations live for the
// whole run; the others are released together with the route that created them.
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controller/controller.h"

namespace zelvor {

class ControllerRegistry {
 public:
  static ControllerRegistry& instance();

  // Registers controller under its type unless one is registered: then returns that one.
  // routeId 0 means permanent.
  template <typename T>
  std::shared_ptr<T> put(std::shared_ptr<T> controller, int routeId = 0) {
    auto key = std::type_index(typeid(T));
    if (auto it = entries_.find(key); it != entries_.end()) return std::static_pointer_cast<T>(it->second.object);
    Controller* base = nullptr;
    if constexpr (std::is_base_of_v<Controller, T>) base = controller.get();
    entries_.emplace(key, Entry{controller, routeId, base});
    return controller;
  }

  template <typename T>
  std::shared_ptr<T> find() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    if (it == entries_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second.object);
  }

  template <typename T>
  bool remove() {
    return entries_.erase(std::type_index(typeid(T))) > 0;
  }

  // Releases every non-permanent controller registered with this route, cancelling the flows
  // they own before dropping them.
  void releaseRoute(int routeId);
  // Forgets everything (tests).
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::shared_ptr<void> object;
    int routeId;
    // The same object when it is a Controller (for its cancellation source).
    Controller* controller = nullptr;
  };
  std::unordered_map<std::type_index, Entry> entries_;
};

}  // namespace zelvor
