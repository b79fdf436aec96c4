// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingMenuButton: the app-bar menu of the ballot and the results. Its one check line,
// "Vereinfachte Darstellung (schneller)", stores the setting and has the page's controller
// redraw the page with or without the simplified display.
#include <gtkmm.h>

#include <memory>

namespace zelvor {

class Controller;

class VotingMenuButton : public Gtk::Box {
 public:
  explicit VotingMenuButton(std::shared_ptr<Controller> controller);

  Gtk::Button& button() { return *button_; }
  // Builds and opens the menu (what the button does).
  Gtk::Menu& open();
  Gtk::Menu* menu() const { return menu_.get(); }

 private:
  std::weak_ptr<Controller> controller_;
  Gtk::Button* button_ = nullptr;
  std::unique_ptr<Gtk::Menu> menu_;
};

}  // namespace zelvor
