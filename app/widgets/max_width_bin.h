// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MaxWidthBin: holds one child and gives it at most maxWidth(available) pixels of width,
// centred. fieldBox() makes one that keeps the width rule of content boxes.
#include <gtkmm.h>

#include <functional>

namespace zelvor {

class MaxWidthBin : public Gtk::Box {
 public:
  using WidthRule = std::function<int(int available)>;
  MaxWidthBin(Gtk::Widget& child, WidthRule maxWidth, int minWidth = 0);

  // A bin that keeps its child at fieldBoxMaxWidth of the window's width (managed).
  static MaxWidthBin* fieldBox(Gtk::Widget& child);
  // The fieldBoxMaxWidth of the window that holds w (of the screen when w is in none).
  static int fieldBoxMaxWidthFor(const Gtk::Widget& w);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

 private:
  int childWidth(int available) const;
  Gtk::Widget& child_;
  WidthRule maxWidth_;
  int minWidth_;
};

}  // namespace zelvor
