// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_life_cycle_observer.h"

#include "controller/controller_registry.h"

namespace zelvor {

void GtkLifeCycleObserver::attach(GtkWindow* window) {
  // The observer owns itself: no pointer is kept, and onDestroy deletes it.
  new GtkLifeCycleObserver(window);
}  // freed on destroy

GtkLifeCycleObserver::GtkLifeCycleObserver(GtkWindow* window) : window_(window) {
  // notify passes (GObject*, GParamSpec*), so a capture-less lambda, turned into a plain function
  // pointer by +, adapts it to onChanged.
  g_signal_connect(
      window, "notify::is-active",
      G_CALLBACK(+[](GObject* w, GParamSpec*, gpointer self) { onChanged(GTK_WIDGET(w), self); }), this);
  // Every handler simply recomputes the state; report() drops repeats.
  g_signal_connect(window, "window-state-event", G_CALLBACK(onStateEvent), this);
  g_signal_connect(window, "map", G_CALLBACK(onChanged), this);
  g_signal_connect(window, "unmap", G_CALLBACK(onChanged), this);
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
  // Reports the starting state at once instead of waiting for the first signal.
  update();
}

AppLifecycleState GtkLifeCycleObserver::stateOf(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  // gdkWindow is null before the window is realized; iconified is then false.
  bool iconified = gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED);
  // Hidden or minimised is checked before focus, so an iconified window reports paused even if it
  // is still active.
  if (!gtk_widget_get_mapped(GTK_WIDGET(window)) || iconified) return AppLifecycleState::paused;
  return gtk_window_is_active(window) ? AppLifecycleState::resumed : AppLifecycleState::inactive;
}

void GtkLifeCycleObserver::update() {
  report(stateOf(window_));
}

void GtkLifeCycleObserver::report(AppLifecycleState state) {
  // last_ starts empty, so the first state is always reported; later repeats are not.
  if (last_ == state) return;
  last_ = state;
  // The controller is looked up on each change. Without one the state is only recorded.
  if (auto controller = ControllerRegistry::instance().find<LifeCycleController>())
    controller->didChangeAppLifecycleState(state);
}

void GtkLifeCycleObserver::onChanged(GtkWidget*, gpointer self) {
  static_cast<GtkLifeCycleObserver*>(self)->update();
}

gboolean GtkLifeCycleObserver::onStateEvent(GtkWidget*, GdkEventWindowState*, gpointer self) {
  static_cast<GtkLifeCycleObserver*>(self)->update();
  // FALSE lets other handlers still receive the event.
  return FALSE;
}

void GtkLifeCycleObserver::onDestroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkLifeCycleObserver*>(data);
  // Handlers are disconnected first, so no later signal reaches the object deleted below.
  g_signal_handlers_disconnect_by_data(self->window_, self);
  self->report(AppLifecycleState::detached);
  // detached is reported before onClose.
  if (auto controller = ControllerRegistry::instance().find<LifeCycleController>()) controller->onClose();
  delete self;
}

}  // namespace zelvor
