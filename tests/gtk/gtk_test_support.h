#pragma once
// Helpers for the widget tests: running the main loop and finding widgets.
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <string>

namespace zelvor::gtktest {

// Handles every pending event.
inline void pump() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Runs the main loop until done() or until timeoutMs passed; returns done().
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < end) {
    if (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
    else
      g_usleep(2000);
  }
  return done();
}

inline void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

inline std::string accessibleName(Gtk::Widget& w) {
  const char* n = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
  return n ? n : "";
}

// Saves what window shows as a PNG in ZELVOR_SCREENSHOT_DIR (default "screenshots").
bool saveScreenshot(Gtk::Window& window, const std::string& name);

}  // namespace zelvor::gtktest
