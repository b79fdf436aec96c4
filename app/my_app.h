// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The root view: builds the application frame inside the engine view and shows the first page
// (the store-error page when the profile store could not be opened, else the home page).
#include <gtk/gtk.h>

namespace zelvor {

class MyApp {
 public:
  // Called once by the entry point after MainController::initController has finished.
  static void mount(GtkWidget* engineView);
};

}  // namespace zelvor
