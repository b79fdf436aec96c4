// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/max_width_bin.h"

#include <algorithm>

#include "utils/field_box_max_width.h"

namespace zelvor {

MaxWidthBin::MaxWidthBin(Gtk::Widget& child, WidthRule maxWidth, int minWidth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      child_(child),
      maxWidth_(std::move(maxWidth)),
      minWidth_(minWidth) {
  // The box packs the child normally, but on_size_allocate below overrides the child's final width
  // and position.
  pack_start(child_, Gtk::PACK_EXPAND_WIDGET);
  child_.show();
}

int MaxWidthBin::fieldBoxMaxWidthFor(const Gtk::Widget& w) {
  // get_toplevel returns the widget itself when it is in no window, hence the get_is_toplevel
  // check.
  const Gtk::Widget* top = w.get_toplevel();
  int width = 0;
  if (top && top->get_is_toplevel()) width = top->get_allocated_width();
  // A width of 1 or less means the window is not allocated yet. The screen width is used instead,
  // or 1280 when there is no screen.
  if (width <= 1) {
    auto screen = Gdk::Screen::get_default();
    width = screen ? screen->get_width() : 1280;
  }
  return static_cast<int>(fieldBoxMaxWidth(width));
}

MaxWidthBin* MaxWidthBin::fieldBox(Gtk::Widget& child) {
  auto* bin = Gtk::make_managed<MaxWidthBin>(child, WidthRule{});
  // The rule is set after construction because the lambda needs the bin's own pointer. It ignores
  // available and measures the window instead.
  bin->maxWidth_ = [bin](int) { return fieldBoxMaxWidthFor(*bin); };
  return bin;
}

int MaxWidthBin::childWidth(int available) const {
  const int max = maxWidth_ ? maxWidth_(available) : available;
  // The width is capped by both available and max, but never drops below minWidth_. Examples:
  // available 900, max 600 gives 600; available 300, max 600 gives 300; minWidth_ 400 with
  // available 300 gives 400.
  return std::max(minWidth_, std::min(available, max));
}

void MaxWidthBin::on_size_allocate(Gtk::Allocation& allocation) {
  // The box allocates its own node first; then the child gets its narrower, centred share.
  Gtk::Box::on_size_allocate(allocation);
  const int w = childWidth(allocation.get_width());
  // The child is centred: in 900 pixels a 600-wide child starts 150 in. std::max keeps the offset
  // non-negative when minWidth_ exceeds the allocation.
  Gtk::Allocation c(allocation.get_x() + std::max(0, (allocation.get_width() - w) / 2), allocation.get_y(), w,
                    allocation.get_height());
  child_.size_allocate(c);
}

void MaxWidthBin::get_preferred_width_vfunc(int& minimum, int& natural) const {
  child_.get_preferred_width(minimum, natural);
  minimum = std::max(minimum, minWidth_);
  // The natural width is kept at least as large as the raised minimum.
  natural = std::max(natural, minimum);
}

void MaxWidthBin::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Height is asked for the width the child will actually get, matching on_size_allocate.
  child_.get_preferred_height_for_width(childWidth(width), minimum, natural);
}

}  // namespace zelvor
