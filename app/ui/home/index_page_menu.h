// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IndexPageMenu: the home screen's menu button with its red dot, and the menu it opens (the
// entries and their rules come from IndexController::menuEntries).
#include <gtkmm.h>

#include <memory>

#include "ui/home/index_controller.h"

namespace zelvor {

class IndexPageMenu {
 public:
  // The accessible description of the menu button and its update entry while the dot shows.
  static constexpr const char* kNewVersionDescription = "Neue Version verfügbar";
  explicit IndexPageMenu(std::shared_ptr<IndexController> controller);

  // What goes into the app bar: the button with the dot over its top start.
  Gtk::Widget& widget() { return overlay_; }
  Gtk::Button& button() { return *button_; }
  Gtk::Widget& redDot() { return redDot_; }
  // Shows the dot while a new version is available.
  void refresh();
  // Builds and opens the menu (what the button does).
  Gtk::Menu& open();
  Gtk::Menu* menu() const { return menu_.get(); }

  // A filled circle of colour 0xFFF04141 over w×h.
  static void drawRedDot(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h);

 private:
  void _handleMenuClick(IndexController::MenuItem item);

  std::shared_ptr<IndexController> controller_;
  Gtk::Overlay overlay_;
  Gtk::Button* button_ = nullptr;
  Gtk::DrawingArea redDot_;
  std::unique_ptr<Gtk::Menu> menu_;
};

}  // namespace zelvor
