// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LoaderBox: its child, and while loading a near-white veil in front of it with a 50 × 50
// loader 20 pixels below the top, centred. Not loading, it shows the child alone.
#include <gtkmm.h>

namespace zelvor {

class LoaderBox : public Gtk::Overlay {
 public:
  explicit LoaderBox(Gtk::Widget& child);
  void setLoading(bool isLoading);
  bool isLoading() const { return loading_; }
  // The veil (visible only while loading).
  Gtk::Widget& veil() { return veil_; }

 private:
  bool loading_ = false;
  Gtk::EventBox veil_;
  Gtk::Box holder_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Spinner* spinner_ = nullptr;
};

}  // namespace zelvor
