// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/text_label.h"

namespace zelvor {

// show_all also shows the child given by the caller, and ALIGN_START keeps the block at its
// natural height.
TextLabel::TextLabel(const std::string& label, Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 3) {
  pack_start(*formatLabel(label), Gtk::PACK_SHRINK);
  pack_start(child, Gtk::PACK_SHRINK);
  set_margin_bottom(20);
  set_valign(Gtk::ALIGN_START);
  show_all();
}

Gtk::Label* TextLabel::formatLabel(const std::string& label) {
  // The label is managed, so the container it is packed into owns it.
  auto* l = Gtk::make_managed<Gtk::Label>(label);
  l->get_style_context()->add_class("text-label");
  l->set_xalign(0);
  return l;
}

}  // namespace zelvor
