// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/button_sub.h"

namespace zelvor {

ButtonSub::ButtonSub(const std::string& label, std::function<void()> onPressed) : Gtk::Button(label) {
  get_style_context()->add_class("button-sub");
  set_halign(Gtk::ALIGN_START);
  set_hexpand(false);
  // The copy keeps the running callback alive even if it calls setOnPressed and replaces
  // onPressed_.
  signal_clicked().connect([this] {
    if (auto fn = onPressed_) fn();
  });
  setOnPressed(std::move(onPressed));
}

void ButtonSub::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  // An empty function disables the button, so clicks never reach it.
  set_sensitive(static_cast<bool>(onPressed_));
}

}  // namespace zelvor
