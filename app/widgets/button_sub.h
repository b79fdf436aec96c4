// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ButtonSub: a compact outlined button as wide as its label. Without onPressed it is disabled.
#include <gtkmm.h>

#include <functional>
#include <string>

namespace zelvor {

class ButtonSub : public Gtk::Button {
 public:
  ButtonSub(const std::string& label, std::function<void()> onPressed);
  void setOnPressed(std::function<void()> onPressed);

 private:
  std::function<void()> onPressed_;
};

}  // namespace zelvor
