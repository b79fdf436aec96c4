#pragma once
// The GTK navigator: every route is a page (made by PageRegistry) on one Gtk::Stack; only the
// top page is visible, pages below keep their state. No transition animation. When a page
// leaves the stack its widget is destroyed first, then the controllers registered with its
// route are released, then whoever pushed it gets its result.
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "async/completer.h"
#include "platform/gtk/page.h"
#include "platform/navigator.h"

namespace zelvor {

class GtkNavigator : public Navigator {
 public:
  explicit GtkNavigator(Gtk::Stack& stack);
  ~GtkNavigator() override;

  Task<RouteResult> push(Route route) override;
  void pop(RouteResult result = {}) override;
  void replaceAll(Route route) override;
  void removeRoute(int routeId) override;
  int currentRouteId() const override;
  int depth() const override { return static_cast<int>(entries_.size()); }

  // The back arrow: asks the top page's onWillPop, then pops it.
  void back();
  // The page on top (nullptr when none).
  Page* topPage() const;

 private:
  struct Entry {
    int id;
    std::unique_ptr<Page> page;
    Completer<RouteResult> result;
  };
  bool add(Route route, Completer<RouteResult>* completerOut);
  void close(size_t index, RouteResult result);
  void showTop();
  Task<void> backTask(int routeId);

  Gtk::Stack* stack_;  // null once the stack is destroyed
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

}  // namespace zelvor
