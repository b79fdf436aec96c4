// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ListTile: leading, title over subtitle, trailing, in one row without inner spacing.
#include <gtkmm.h>

namespace zelvor {

class ListTile : public Gtk::Box {
 public:
  // Any part may be null; given parts are kept by the caller or managed.
  ListTile(Gtk::Widget* leading, Gtk::Widget* title, Gtk::Widget* subtitle, Gtk::Widget* trailing);
};

}  // namespace zelvor
