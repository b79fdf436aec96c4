// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IndexErrorPage: the only screen when the profile store could not be opened (another
// instance holds it). Its button ends the process at once.
#include <gtkmm.h>

#include "pages/page.h"
#include "widgets/button_main.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

class IndexErrorPage : public Page {
 public:
  static constexpr const char* kText =
      "Die App kann nicht ernet gestartet werden, solange eine Instanz der App geöffnet ist.";
  static constexpr const char* kButton = "App schliessen";

  explicit IndexErrorPage(const PageContext& ctx);

  Gtk::Label& text() { return text_; }
  ButtonMain& closeButton() { return close_; }

 private:
  MyAppBar bar_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 24};
  Gtk::Label text_;
  ButtonMain close_;
};

}  // namespace zelvor
