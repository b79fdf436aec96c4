// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/list_tile.h"

namespace zelvor {

// The row holds the leading part, a vertical text column and the trailing part, 16 pixels apart.
// The text column takes the spare width, so trailing sits at the far end. Title and subtitle are
// start-aligned, 2 pixels apart, and vertically centred.
ListTile::ListTile(Gtk::Widget* leading, Gtk::Widget* title, Gtk::Widget* subtitle, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16) {
  get_style_context()->add_class("list-tile");
  if (leading) {
    leading->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*leading, Gtk::PACK_SHRINK);
  }
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  if (title) {
    title->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
  }
  if (subtitle) {
    subtitle->get_style_context()->add_class("list-tile-subtitle");
    subtitle->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  }
  pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) {
    trailing->set_valign(Gtk::ALIGN_CENTER);
    pack_end(*trailing, Gtk::PACK_SHRINK);
  }
  // The tile is at least 56 pixels high; its width is left to the content.
  set_size_request(-1, 56);
  show_all();
}

}  // namespace zelvor
