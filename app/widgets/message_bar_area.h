// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MessageBarArea: draws the plain notice MessageBarController holds, in a dark bar at the
// bottom of the window, with a close icon ("Schließen").
#include <gtkmm.h>

#include <memory>

#include "controller/message_bar_controller.h"

namespace zelvor {

class MessageBarArea : public Gtk::Revealer {
 public:
  MessageBarArea();
  ~MessageBarArea() override;

  Gtk::Label& messageLabel() { return message_; }
  Gtk::Button& closeButton() { return *close_; }

 private:
  void refresh();
  std::shared_ptr<MessageBarController> controller_;
  int listenerId_ = 0;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label message_;
  Gtk::Button* close_;
};

}  // namespace zelvor
