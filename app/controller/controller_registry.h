#pragma once
// Process-wide registry of controllers keyed by type. Permanent registrations live for the
// whole run; the others are released together with the route that created them.
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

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
    entries_.emplace(key, Entry{controller, routeId});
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

  // Releases every non-permanent controller registered with this route.
  void releaseRoute(int routeId);
  // Forgets everything (tests).
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::shared_ptr<void> object;
    int routeId;
  };
  std::unordered_map<std::type_index, Entry> entries_;
};

}  // namespace zelvor
