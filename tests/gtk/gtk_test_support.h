// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the widget tests: running the main loop and finding widgets. A test waits for the
// state it checks (an allocation, a mapped widget, a painted frame, a label) and never for
// wall time: pumpUntil returns as soon as the state holds; its bound only catches a state that
// never comes, and then fails the test saying what was awaited.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zelvor::gtktest {

// Handles every event and source that is ready now (never waits for more).
inline void pump() {
  for (int i = 0; i < 100000 && Gtk::Main::events_pending(); ++i) Gtk::Main::iteration(false);
}

// Iterates the main context until done() holds; true then. After maxSeconds (a bound for a
// state that never comes, generous for a cold machine) it fails the test with what and
// returns false.
inline bool pumpUntil(const std::function<bool()>& done, const std::string& what = "the awaited state",
                      int maxSeconds = 60) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > bound) {
      ADD_FAILURE() << "gave up after " << maxSeconds << " s waiting for " << what;
      return false;
    }
    if (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
    else
      g_usleep(1000);  // nothing ready: the state comes with the next event or source
  }
  return true;
}

// Waits until w is mapped and then until its window has painted a frame begun after this call:
// from then on its allocation and what is drawn reflect the state at the call (layout runs
// before painting in every frame).
inline bool waitForFrame(Gtk::Widget& w, const std::string& what = "a painted frame") {
  if (!pumpUntil([&] { return w.get_mapped(); }, what + " (mapped)")) return false;
  Gtk::Widget* top = w.get_toplevel();
  GdkFrameClock* clock = gtk_widget_get_frame_clock(top->gobj());
  if (!clock) return false;
  bool painted = false;
  const gulong id =
      g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
  top->queue_draw();
  const bool ok = pumpUntil([&] { return painted; }, what);
  g_signal_handler_disconnect(clock, id);
  pump();
  return ok;
}

// The texts of the visible labels below w (buttons' labels included), in widget order.
inline void collectVisibleTexts(Gtk::Widget& w, std::vector<std::string>& out) {
  if (!w.get_visible()) return;
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectVisibleTexts(*child, out);
}
inline std::vector<std::string> visibleTexts(Gtk::Widget& w) {
  std::vector<std::string> out;
  collectVisibleTexts(w, out);
  return out;
}
inline bool hasText(Gtk::Widget& w, const std::string& text) {
  const auto texts = visibleTexts(w);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

inline std::string accessibleName(Gtk::Widget& w) {
  const char* n = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
  return n ? n : "";
}

// Saves what window shows as a PNG in ZELVOR_SCREENSHOT_DIR (default "screenshots") once a
// frame with the current state has been painted.
bool saveScreenshot(Gtk::Window& window, const std::string& name);

}  // namespace zelvor::gtktest
