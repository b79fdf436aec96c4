// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Page: the base of every screen. A page is built once; it binds to its controller and brings
// its widgets in line with the controller's state in refresh(), which runs once at binding and
// again on every change signal. refresh() must not rebuild what did not change, and never
// replaces a text entry that has the focus.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "platform/navigator.h"

namespace zelvor {

class MyAppBar;

// What a page factory gets besides the route's argument: the id of the route it shows, under
// which it registers its route-bound controllers (ControllerRegistry::put(controller,
// ctx.routeId)), and the route's name.
struct PageContext {
  int routeId = 0;
  std::string routeName;
};

class Page : public Gtk::Box {
 public:
  explicit Page(int routeId);
  ~Page() override;

  int routeId() const { return routeId_; }

  // Runs refresh() now and on every updateMe() of controller for as long as the page lives.
  void bindController(const std::shared_ptr<Controller>& controller);
  // Brings the widgets in line with the controller state.
  virtual void refresh() {}
  // Asked before the back arrow closes the page; false keeps it open.
  virtual Task<bool> onWillPop();

  // The navigator tells the page whether a page lies below it (the app bar's back arrow) and
  // how to go back.
  void setNavigation(bool canGoBack, std::function<void()> goBack);
  void goBack();
  // The page's app bar (nullptr when it has none).
  MyAppBar* appBar() const { return appBar_; }
  // The page was drawn once and the calls waiting for that ran.
  bool firstFrameDone() const { return firstFrameDone_; }

 protected:
  // Adds bar at the top of the page and hands it the back arrow.
  void setAppBar(MyAppBar& bar);
  // Runs fn once, right after the frame in which the page was first drawn (what a screen does
  // "when it appears"); never when the page goes before that. Asked later, after the next frame.
  void afterFirstFrame(std::function<void()> fn);

 private:
  int routeId_;
  MyAppBar* appBar_ = nullptr;
  bool canGoBack_ = false;
  std::function<void()> goBack_;
  std::vector<std::pair<std::weak_ptr<Controller>, int>> bindings_;
  std::vector<std::function<void()>> firstFrameCalls_;
  sigc::connection firstDraw_;
  sigc::connection afterFirstDraw_;
  bool firstFrameDone_ = false;
};

}  // namespace zelvor
