// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ButtonSubmit: a ButtonMain for a form's submit step. It is enabled only while active, not
// loading and given onPressed; while loading it shows the small loader centred over its label.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "widgets/button_main.h"

namespace zelvor {

class ButtonSubmit : public ButtonMain {
 public:
  ButtonSubmit(const std::string& text, bool isActive, bool isLoading, std::function<void()> onPressed,
               ButtonStyle style = styleDefault);

  // Called from the page's refresh().
  void update(bool isActive, bool isLoading, std::function<void()> onPressed);
  void setText(const std::string& text) {
    label_.set_text(text);
    get_accessible()->set_name(text);
  }

  bool isLoading() const { return isLoading_; }
  Gtk::Spinner& loader() { return *loader_; }
  Gtk::Label& label() { return label_; }

 private:
  Gtk::Overlay overlay_;
  Gtk::Label label_;
  Gtk::Spinner* loader_;
  bool isLoading_ = false;
};

}  // namespace zelvor
