// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reports the application window's life cycle to the registered LifeCycleController:
// focused → resumed, shown but not focused → inactive, minimised or hidden → paused, and
// destroyed → detached (after which the controller ends its observation).
#include <gtk/gtk.h>

#include <optional>

#include "controller/life_cycle_controller.h"

namespace zelvor {

class GtkLifeCycleObserver {
 public:
  // Follows window without owning it; lives until the window is destroyed.
  static void attach(GtkWindow* window);

  // The state a window is in (exposed for tests).
  static AppLifecycleState stateOf(GtkWindow* window);

 private:
  explicit GtkLifeCycleObserver(GtkWindow* window);
  void update();
  void report(AppLifecycleState state);
  static void onChanged(GtkWidget*, gpointer self);
  static gboolean onStateEvent(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);

  GtkWindow* window_;
  std::optional<AppLifecycleState> last_;
};

}  // namespace zelvor
