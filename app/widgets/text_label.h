// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TextLabel: a grey bold label over a row of controls, with 20 px of space below the block.
#include <gtkmm.h>

#include <string>

namespace zelvor {

class TextLabel : public Gtk::Box {
 public:
  TextLabel(const std::string& label, Gtk::Widget& child);
  // The styled label (managed).
  static Gtk::Label* formatLabel(const std::string& label);
};

}  // namespace zelvor
