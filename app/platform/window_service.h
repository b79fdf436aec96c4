// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window services of the desktop: restore, show and focus the main window, and the
// window-should-close handler. The GTK client implements it; tests use a fake.
#include <functional>

#include "async/task.h"

namespace zelvor {

class WindowService {
 public:
  virtual ~WindowService() = default;

  // Called when the user asks to close the window. The window closes only when the handler
  // answers true. Installing a handler replaces the one before.
  virtual void setCloseHandler(std::function<Task<bool>()> handler) = 0;
  virtual void restore() = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
};

}  // namespace zelvor
