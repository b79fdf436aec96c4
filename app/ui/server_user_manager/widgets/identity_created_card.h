// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IdentityCreatedCard: confirms that the profile's own account now has an identity on a server
// (after a manual registration or an identity check). Title "Identität erstellt", the text with
// the server's host name, and "OK, verstanden", which runs the action the page gives.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "widgets/button_main.h"
#include "widgets/card_widget.h"

namespace zelvor {

class IdentityCreatedCard : public Gtk::Box {
 public:
  IdentityCreatedCard(const std::string& host, std::function<void()> action);

  // The host name in the text (the server can change while the page lives).
  void setHost(const std::string& host);
  Gtk::Label& text() { return text_; }
  ButtonMain& button() { return button_; }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Label text_;
  ButtonMain button_;
  // Made last: it holds column_.
  CardWidget card_;
  std::string host_;
};

}  // namespace zelvor
