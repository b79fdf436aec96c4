// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Navigation between pages, as the core sees it. A route is a type that names its page, its
// argument and its result:
//
//   struct DecryptWalletRoute {
//     using Arg = std::shared_ptr<Wallet>;
//     using Result = bool;
//     static constexpr const char* name = "DecryptWalletPage";
//   };
//
// push<R>(arg) takes exactly R::Arg and gives R::Result, so a wrong argument or result type
// does not compile. The GTK navigator turns a route into a page on its stack (PageRegistry
// knows the page of each route type); tests use FakeNavigator.
#include <any>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "async/task.h"

namespace zelvor {

// The argument of a route that takes none, and the result of a route that gives none.
struct NoArg {};
struct NoResult {};

template <typename R>
concept RouteType = requires {
  typename R::Arg;
  typename R::Result;
  { R::name } -> std::convertible_to<const char*>;
};

// A route on the stack with its argument, type-erased: what the navigators keep. Only the
// typed calls of Navigator make one, so the argument always has the type the route names.
struct RouteEntry {
  std::string name;
  std::any arg;

  template <typename A>
  const A* argAs() const {
    return std::any_cast<A>(&arg);
  }
};

// What a page hands back when it leaves the stack, type-erased (empty when it was closed
// without a result: back button, removeRoute, popToRoute, replaceAll).
struct RouteResult {
  std::string routeName;  // the route the result belongs to
  std::any value;

  bool empty() const { return !value.has_value(); }
  template <typename T>
  std::optional<T> as() const {
    if (const T* p = std::any_cast<T>(&value)) return *p;
    return std::nullopt;
  }
};

class Navigator {
 public:
  virtual ~Navigator() = default;

  // Shows route R on top at once and gives a task that finishes with the page's result when
  // the page leaves the stack (empty unless it left through pop<R>(result); empty at once when
  // no page is registered for R). The route's id is currentRouteId() right after the call.
  template <RouteType R>
  requires std::same_as<typename R::Arg, NoArg> Task<std::optional<typename R::Result>> push() {
    return push<R>(NoArg{});
  }
  template <RouteType R>
  Task<std::optional<typename R::Result>> push(typename R::Arg arg) {
    return typed<R>(pushEntry(RouteEntry{R::name, std::any(std::move(arg))}));
  }
  // Closes the top page, which must show route R, with result (logged and closed without a
  // result when another route is on top); does nothing when it is the only page.
  template <RouteType R>
  void pop(typename R::Result result) {
    popEntry(RouteResult{R::name, std::any(std::move(result))});
  }
  // Closes the top page without a result; does nothing when it is the only page.
  void pop() { popEntry({}); }
  // Closes every page and shows route R as the only one (the start page, or a profile switch
  // that must forget everything).
  template <RouteType R>
  requires std::same_as<typename R::Arg, NoArg>
  void replaceAll() { replaceAllEntry(RouteEntry{R::name, std::any(NoArg{})}); }
  template <RouteType R>
  void replaceAll(typename R::Arg arg) {
    replaceAllEntry(RouteEntry{R::name, std::any(std::move(arg))});
  }
  // Closes every page above the topmost route R and keeps that route with its controllers.
  // False (nothing closed) when R is not on the stack.
  template <RouteType R>
  bool popTo() {
    const int id = findRoute(R::name);
    if (id == 0) return false;
    popToRoute(id);
    return true;
  }
  // Whether a page is registered for route R.
  template <RouteType R>
  bool has() const {
    return hasRoute(R::name);
  }

  // Closes every page above the route with this id (none when the id is not on the stack).
  virtual void popToRoute(int routeId) = 0;
  // Closes the page with this id wherever it is in the stack.
  virtual void removeRoute(int routeId) = 0;
  // Id of the topmost route named name (0 when none).
  virtual int findRoute(const std::string& name) const = 0;
  // Id of the top page (0 when the stack is empty); ids are never reused.
  virtual int currentRouteId() const = 0;
  // Number of pages on the stack.
  virtual int depth() const = 0;
  // Whether a page is registered under this route name.
  virtual bool hasRoute(const std::string& name) const = 0;
  bool canPop() const { return depth() > 1; }

 protected:
  virtual Task<RouteResult> pushEntry(RouteEntry entry) = 0;
  virtual void popEntry(RouteResult result) = 0;
  virtual void replaceAllEntry(RouteEntry entry) = 0;

 private:
  template <RouteType R>
  static Task<std::optional<typename R::Result>> typed(Task<RouteResult> pending) {
    RouteResult r = co_await std::move(pending);
    co_return r.template as<typename R::Result>();
  }
};

}  // namespace zelvor
