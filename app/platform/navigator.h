#pragma once
// Navigation between pages, as the core sees it. A Route names a page and carries its
// arguments; the GTK navigator turns it into a page on its stack, tests use FakeNavigator.
#include <any>
#include <optional>
#include <string>
#include <utility>

#include "async/task.h"

namespace zelvor {

// What a page hands back when it is popped. Empty when the page was closed without a result
// (back button, removeRoute, replaceAll).
struct RouteResult {
  std::any value;

  RouteResult() = default;
  template <typename T>
  static RouteResult of(T v) {
    RouteResult r;
    r.value = std::move(v);
    return r;
  }
  bool empty() const { return !value.has_value(); }
  // The value when it holds a T, else nullopt.
  template <typename T>
  std::optional<T> as() const {
    if (const T* p = std::any_cast<T>(&value)) return *p;
    return std::nullopt;
  }
};

// A page to show: its registered name and its arguments (any copyable type the page's
// factory expects; pages read them with argsAs<T>()).
struct Route {
  std::string name;
  std::any args;

  Route() = default;
  explicit Route(std::string name) : name(std::move(name)) {}
  template <typename A>
  Route(std::string name, A args) : name(std::move(name)), args(std::move(args)) {}

  template <typename A>
  const A* argsAs() const {
    return std::any_cast<A>(&args);
  }
};

class Navigator {
 public:
  virtual ~Navigator() = default;

  // Shows route on top at once and gives a task that finishes with the page's result when the
  // page leaves the stack (empty result unless it left through pop(result)). The route's id is
  // currentRouteId() right after the call.
  virtual Task<RouteResult> push(Route route) = 0;
  // Closes the top page with result; does nothing when it is the only page.
  virtual void pop(RouteResult result = {}) = 0;
  // Closes every page and shows route as the only one.
  virtual void replaceAll(Route route) = 0;
  // Closes the page with this id wherever it is in the stack.
  virtual void removeRoute(int routeId) = 0;

  // Id of the top page (0 when the stack is empty); ids are never reused.
  virtual int currentRouteId() const = 0;
  // Number of pages on the stack.
  virtual int depth() const = 0;
  bool canPop() const { return depth() > 1; }
};

}  // namespace zelvor
