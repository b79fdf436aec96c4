// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ScrollBody: the scrolling body of a page. Rows given as builders are built only when they
// come within 20 px of the visible part; the scroll bar is always shown while there is
// something to scroll.
#include <gtkmm.h>

#include <functional>
#include <vector>

namespace zelvor {

class ScrollBody : public Gtk::ScrolledWindow {
 public:
  // Returns a managed widget.
  using RowBuilder = std::function<Gtk::Widget*()>;
  static constexpr int kCacheExtent = 20;

  ScrollBody();

  // Replaces every row; rows are built lazily. resetScroll gives a fresh scroll position (the
  // "new key" of a page that restarts its list).
  void setRows(std::vector<RowBuilder> rows, bool resetScroll = false);
  // Appends a ready row (built at once).
  void addRow(Gtk::Widget& row);
  // Appends a page's column of cards with the 8 px margin every page keeps to the window's edge.
  void addPageColumn(Gtk::Widget& column);
  void resetScroll();

  int rowCount() const { return static_cast<int>(rows_.size()); }
  int builtCount() const { return built_; }
  Gtk::Box& column() { return column_; }

 private:
  void fill();
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<RowBuilder> rows_;
  int built_ = 0;
  double builtHeight_ = 0;
};

}  // namespace zelvor
