// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window service on the GTK desktop: restore/show/focus of the application window and the
// window-should-close handler, hooked to the window's "delete-event".
#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "async/task.h"
#include "platform/window_service.h"

namespace zelvor {

class GtkWindowService : public WindowService, public std::enable_shared_from_this<GtkWindowService> {
 public:
  // Follows window without owning it; every operation does nothing once it is gone.
  explicit GtkWindowService(GtkWindow* window);
  ~GtkWindowService() override;
  GtkWindowService(const GtkWindowService&) = delete;
  GtkWindowService& operator=(const GtkWindowService&) = delete;

  // While a handler is set, a close request (the title bar's close button, the window
  // manager's delete) does not close the window by itself: the handler runs, and the window
  // is destroyed only when it answers true. Requests that arrive while it runs are ignored.
  void setCloseHandler(std::function<Task<bool>()> handler) override;
  void restore() override;
  void show() override;
  void focus() override;

  GtkWindow* window() const { return window_; }

 private:
  static gboolean onDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  Task<void> runCloseHandler();

  GtkWindow* window_;
  gulong deleteHandlerId_ = 0;
  std::function<Task<bool>()> closeHandler_;
  bool closing_ = false;
};

}  // namespace zelvor
