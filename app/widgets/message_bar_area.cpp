// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/message_bar_area.h"

#include "widgets/my_app_bar.h"

namespace zelvor {

MessageBarArea::MessageBarArea()
    : controller_(MessageBarController::to()), close_(iconButton("window-close-symbolic", "Schließen")) {
  get_style_context()->add_class("message-bar-area");
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_NONE);
  set_valign(Gtk::ALIGN_END);
  // Shown only while there is a notice, not by the window's show_all().
  set_no_show_all(true);
  set_halign(Gtk::ALIGN_FILL);
  bar_.get_style_context()->add_class("message-bar");
  message_.get_style_context()->add_class("message-bar-text");
  message_.set_selectable(true);
  message_.set_line_wrap(true);
  message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  message_.set_xalign(0);
  message_.set_hexpand(true);
  close_->set_valign(Gtk::ALIGN_CENTER);
  close_->get_style_context()->add_class("message-bar-close");
  // Closing goes through the controller. Its listeners then call refresh, which hides the bar.
  close_->signal_clicked().connect([this] { controller_->hide(); });
  bar_.pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
  bar_.pack_end(*close_, Gtk::PACK_SHRINK);
  add(bar_);
  bar_.show_all();
  // The listener is added first, and refresh runs once to show any notice already held. The
  // destructor removes the listener by this id, so the controller stops calling into the area.
  listenerId_ = controller_->addListener([this] { refresh(); });
  refresh();
}

MessageBarArea::~MessageBarArea() {
  controller_->removeListener(listenerId_);
}

void MessageBarArea::refresh() {
  const auto& text = controller_->visibleText();
  // The text is replaced only when it changed.
  if (text && message_.get_text() != *text) message_.set_text(*text);
  set_reveal_child(text.has_value());
  // Visibility is set alongside reveal because set_no_show_all keeps show_all from showing the
  // area.
  set_visible(text.has_value());
}

}  // namespace zelvor
