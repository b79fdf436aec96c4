// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SnackBarArea: the application-wide message area at the bottom of the window. It draws the
// error bar that ErrorMessageSnackBarController holds: the message in red, selectable, a close
// icon ("Schließen") and the button that copies the raw reply text.
#include <gtkmm.h>

#include <memory>

#include "controller/error_message_snack_bar_controller.h"
#include "widgets/button_sub.h"

namespace zelvor {

class SnackBarArea : public Gtk::Revealer {
 public:
  static constexpr const char* kCopyText = "Fehlermeldung in die Zwischenablage kopieren";

  SnackBarArea();
  ~SnackBarArea() override;

  Gtk::Label& messageLabel() { return message_; }
  Gtk::Button& closeButton() { return *close_; }
  ButtonSub& copyButton() { return copy_; }

 private:
  void refresh();
  std::shared_ptr<ErrorMessageSnackBarController> controller_;
  int listenerId_ = 0;
  Gtk::Box bar_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label message_;
  Gtk::Button* close_;
  ButtonSub copy_;
};

}  // namespace zelvor
