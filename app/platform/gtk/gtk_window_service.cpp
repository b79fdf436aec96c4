// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_window_service.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <exception>
#include <string>

#include "async/async.h"
#include "utils/log.h"

namespace zelvor {

namespace {
constexpr const char* tag = "GtkWindowService";
}

GtkWindowService::GtkWindowService(GtkWindow* window) : window_(window) {
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  deleteHandlerId_ = g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
}

GtkWindowService::~GtkWindowService() {
  if (!window_) return;
  g_signal_handler_disconnect(window_, deleteHandlerId_);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

void GtkWindowService::setCloseHandler(std::function<Task<bool>()> handler) {
  closeHandler_ = std::move(handler);
}

void GtkWindowService::restore() {
  if (window_) gtk_window_deiconify(window_);
}

void GtkWindowService::show() {
  if (window_) gtk_widget_show(GTK_WIDGET(window_));
}

void GtkWindowService::focus() {
  if (!window_) return;
#ifdef GDK_WINDOWING_X11
  // A request from another program (a deep link handed over) comes without an input event of
  // this one; with the X server's current time the window manager raises the window instead
  // of only marking it as wanting attention.
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow)) {
    gtk_window_present_with_time(window_, gdk_x11_get_server_time(gdkWindow));
    return;
  }
#endif
  gtk_window_present(window_);
}

gboolean GtkWindowService::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowService*>(data);
  if (!self->closeHandler_) return FALSE;  // no handler: the window closes as usual
  if (!self->closing_) {
    self->closing_ = true;
    spawn(self->runCloseHandler(), tag);
  }
  return TRUE;  // the handler decides
}

Task<void> GtkWindowService::runCloseHandler() {
  auto self = shared_from_this();  // the service may be replaced while the handler awaits
  bool close = false;
  try {
    close = co_await closeHandler_();
  } catch (const std::exception& e) {
    Log::e(tag, std::string("window-should-close handler failed: ") + e.what());
  } catch (...) {
    Log::e(tag, "window-should-close handler failed");
  }
  closing_ = false;
  if (close && window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

}  // namespace zelvor
