// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Navigation helpers for screen controllers. A flow that waits for a page must not hold the
// navigator across the await: the navigator keeps the page it waits for (and so the flow)
// alive, and neither would ever go. These take the navigator only for the moment of the call.
#include <memory>
#include <optional>
#include <utility>

#include "async/async.h"
#include "platform/navigator.h"
#include "platform/platform.h"
#include "ui/routes.h"

namespace zelvor {

// The navigator when a page is registered for route R; nullptr for a page of a later step,
// whose controls then do nothing at all.
template <RouteType R>
std::shared_ptr<Navigator> navigatorFor() {
  auto navigator = Platform::instance().navigator;
  return navigator && navigator->has<R>() ? navigator : nullptr;
}

// The page of route R as a task to await, or nothing for a page of a later step.
template <RouteType R, typename... A>
std::optional<Task<std::optional<typename R::Result>>> pushPage(A&&... arg) {
  auto navigator = navigatorFor<R>();
  if (!navigator) return std::nullopt;
  return navigator->template push<R>(std::forward<A>(arg)...);
}

// Closes the page of the route (nothing when it is gone already).
inline void leavePage(int routeId) {
  if (auto navigator = Platform::instance().navigator; navigator && routeId) navigator->removeRoute(routeId);
}

// Closes every page above the home and keeps the home with its state; without a home below
// (never while the application runs) the home becomes the only page.
inline void goHomePage() {
  auto navigator = Platform::instance().navigator;
  if (!navigator) return;
  if (!navigator->popTo<IndexRoute>()) navigator->replaceAll<IndexRoute>();
}

// Shows a text (an event's or a voting's description) as a Markdown page on top; nothing for a
// build without that page. Nothing waits for the page to close.
inline void showMarkdownPage(std::string title, std::string text) {
  MarkdownViewArgs args{std::move(title), std::move(text)};
  auto page = pushPage<MarkdownViewRoute>(std::move(args));
  if (!page) return;
  spawn([](Task<std::optional<NoResult>> shown) -> Task<void> { co_await std::move(shown); }(std::move(*page)),
        "showMarkdownPage");
}

}  // namespace zelvor
