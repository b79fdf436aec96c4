// SPDX-License-Identifier: GPL-3.0-or-later
// The GTK window service and life-cycle observer on real windows (under Xvfb).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/life_cycle_controller.h"
#include "gtk_test_support.h"
#include "platform/gtk/gtk_life_cycle_observer.h"
#include "platform/gtk/gtk_window_service.h"
#include "utils/log.h"

namespace zelvor {
namespace {

using gtktest::pumpUntil;

// A shown window that reports when it is destroyed.
struct TestWindow {
  TestWindow() : window(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))) {
    g_object_ref_sink(window);
    g_signal_connect(window, "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                     &destroyed);
    gtk_widget_show(GTK_WIDGET(window));
  }
  ~TestWindow() {
    if (!destroyed) gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(window);
  }
  // What the title bar's close button and the window manager's delete do.
  void requestClose() { gtk_window_close(window); }
  GtkWindow* window;
  bool destroyed = false;
};

struct LogLines {
  LogLines() {
    Log::setSink([this](Log::Level, const std::string& line) { lines.push_back(line); });
  }
  ~LogLines() { Log::setSink(nullptr); }
  bool contains(const std::string& needle) const {
    for (const auto& l : lines)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

TEST(GtkWindowService, WithoutHandlerTheWindowClosesAsUsual) {
  TestWindow w;
  auto service = std::make_shared<GtkWindowService>(w.window);
  w.requestClose();
  EXPECT_TRUE(pumpUntil([&] { return w.destroyed; }, "the window's destruction"));
}

TEST(GtkWindowService, TheWindowClosesOnlyWhenTheHandlerAnswersTrue) {
  struct Case {
    const char* name;
    bool answer;
    bool throws;
    bool closes;
  };
  for (const Case& c : {Case{"true", true, false, true}, Case{"false", false, false, false},
                        Case{"throws", false, true, false}}) {
    SCOPED_TRACE(c.name);
    LogLines log;
    TestWindow w;
    auto service = std::make_shared<GtkWindowService>(w.window);
    int calls = 0;
    int answered = 0;
    service->setCloseHandler([&]() -> Task<bool> {
      ++calls;
      co_await delay(30);  // the answer comes later, as a file deletion would
      ++answered;
      if (c.throws) throw std::runtime_error("boom");
      co_return c.answer;
    });
    w.requestClose();
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }, "the close handler's call"));
    EXPECT_FALSE(w.destroyed) << "closed before the handler answered";
    w.requestClose();  // a second request while the first is pending is ignored
    ASSERT_TRUE(pumpUntil([&] { return answered == 1; }, "the close handler's answer"));
    EXPECT_EQ(calls, 1);
    if (c.closes) {
      EXPECT_TRUE(pumpUntil([&] { return w.destroyed; }, "the window's destruction"));
    } else {
      // The window stays usable: once the answer has taken effect, the next request asks the
      // handler again (requests before that are still ignored).
      EXPECT_TRUE(pumpUntil(
          [&] {
            if (calls == 1) w.requestClose();
            return calls == 2;
          },
          "a new close request reaching the handler"));
      EXPECT_FALSE(w.destroyed);
    }
    EXPECT_EQ(log.contains("window-should-close handler failed: boom"), c.throws);
  }
}

TEST(GtkWindowService, OutlivesItsWindow) {
  auto w = std::make_unique<TestWindow>();
  auto service = std::make_shared<GtkWindowService>(w->window);
  w.reset();
  EXPECT_EQ(service->window(), nullptr);
  service->restore();
  service->show();
  service->focus();
}

TEST(GtkLifeCycleObserver, ReportsStatesAndDetachesAtDestroy) {
  ControllerRegistry::instance().clear();
  auto controller = ControllerRegistry::instance().put(std::make_shared<LifeCycleController>());
  LogLines log;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkLifeCycleObserver::attach(window);  // not shown yet: paused
  gtk_widget_show(GTK_WIDGET(window));   // shown (Xvfb has no manager to give it focus): inactive
  pumpUntil([&] { return log.contains("AppLifecycleState.inactive"); }, "the inactive state");
  gtk_widget_destroy(GTK_WIDGET(window));
  std::vector<std::string> expected = {
      "LifeCycleController:  didChangeAppLifecycleState: AppLifecycleState.paused",
      "LifeCycleController:  didChangeAppLifecycleState: AppLifecycleState.inactive",
      "LifeCycleController:  didChangeAppLifecycleState: AppLifecycleState.paused",
      "LifeCycleController:  didChangeAppLifecycleState: AppLifecycleState.detached"};
  EXPECT_EQ(log.lines, expected);
  EXPECT_FALSE(controller->observing());
  ControllerRegistry::instance().clear();
}

}  // namespace
}  // namespace zelvor
