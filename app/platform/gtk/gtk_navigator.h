// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The GTK navigator: every route is a page (made by PageRegistry) on one Gtk::Stack; only the
// top page is visible, pages below keep their state (popToRoute goes back to one of them with
// its controllers as they are). No transition animation. When a page
// leaves the stack its widget is destroyed first, then the controllers registered with its
// route are released, then whoever pushed it gets its result.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "async/completer.h"
#include "pages/page.h"
#include "platform/navigator.h"

namespace zelvor {

class GtkNavigator : public Navigator {
 public:
  explicit GtkNavigator(Gtk::Stack& stack);
  ~GtkNavigator() override;

  void popToRoute(int routeId) override;
  void removeRoute(int routeId) override;
  int findRoute(const std::string& name) const override;
  int currentRouteId() const override;
  int depth() const override { return static_cast<int>(entries_.size()); }
  bool hasRoute(const std::string& name) const override;

  // The back arrow: asks the top page's onWillPop, then pops it.
  void back();
  // The page on top (nullptr when none).
  Page* topPage() const;

 protected:
  Task<RouteResult> pushEntry(RouteEntry route) override;
  void popEntry(RouteResult result) override;
  void replaceAllEntry(RouteEntry route) override;

 private:
  struct Entry {
    int id;
    std::string name;
    std::unique_ptr<Page> page;
    Completer<RouteResult> result;
  };
  bool add(RouteEntry route, Completer<RouteResult>* completerOut);
  int findIndex(int routeId) const;
  void close(size_t index, RouteResult result);
  void showTop();
  Task<void> backTask(int routeId);

  Gtk::Stack* stack_;  // null once the stack is destroyed
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

}  // namespace zelvor
