// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scroll_body.h"

namespace zelvor {

// Rows are built lazily. Any change to the vertical adjustment's range or value runs fill to build
// more.
ScrollBody::ScrollBody() {
  get_style_context()->add_class("scroll-body");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Classic scroll bars: always drawn, not only while the pointer moves.
  set_overlay_scrolling(false);
  set_vexpand(true);
  add(column_);
  column_.show();
  auto adj = get_vadjustment();
  adj->signal_changed().connect([this] { fill(); });
  adj->signal_value_changed().connect([this] { fill(); });
}

void ScrollBody::setRows(std::vector<RowBuilder> rows, bool reset) {
  // Old rows are removed and the counters reset before the new builders take over.
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  rows_ = std::move(rows);
  built_ = 0;
  builtHeight_ = 0;
  if (reset) resetScroll();
  fill();
}

void ScrollBody::addRow(Gtk::Widget& row) {
  // The builder captures row by reference, so row must outlive the body.
  rows_.push_back([&row] { return &row; });
  fill();
}

void ScrollBody::addPageColumn(Gtk::Widget& column) {
  column.set_margin_start(8);
  column.set_margin_end(8);
  column.set_margin_top(8);
  column.set_margin_bottom(8);
  addRow(column);
}

void ScrollBody::resetScroll() {
  get_vadjustment()->set_value(0);
}

void ScrollBody::fill() {
  auto adj = get_vadjustment();
  // Before the first allocation the page size is 0: build at least the first screenful guess.
  const double page = adj->get_page_size() > 0 ? adj->get_page_size() : 400;
  // Rows are built until they cover the bottom of the visible area plus kCacheExtent.
  const double target = adj->get_value() + page + kCacheExtent;
  // Heights are measured at the column's width, or at 400 before it is allocated.
  const int width = column_.get_allocated_width() > 1 ? column_.get_allocated_width() : 400;
  while (built_ < static_cast<int>(rows_.size()) && builtHeight_ < target) {
    Gtk::Widget* row = rows_[static_cast<size_t>(built_)]();
    ++built_;
    // A builder returning null counts as built but adds nothing to the column or its height.
    if (!row) continue;
    column_.pack_start(*row, Gtk::PACK_SHRINK);
    row->show();
    int min = 0, nat = 0;
    row->get_preferred_height_for_width(width, min, nat);
    // Only natural heights are summed, so builtHeight_ is the estimate the loop stops on.
    builtHeight_ += nat;
  }
}

}  // namespace zelvor
