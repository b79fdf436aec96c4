// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/snack_bar_area.h"

#include "platform/clipboard_service.h"
#include "platform/platform.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

// The copy button copies the bar's messageLong, while the label shows its message. Nothing is
// copied when no bar is visible or the platform has no clipboard service.
SnackBarArea::SnackBarArea()
    : controller_(ErrorMessageSnackBarController::to()),
      close_(iconButton("window-close-symbolic", "Schließen")),
      copy_(kCopyText, [this] {
        const auto& bar = controller_->visibleBar();
        if (bar && Platform::instance().clipboard) Platform::instance().clipboard->setText(bar->messageLong);
      }) {
  get_style_context()->add_class("snack-bar-area");
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_NONE);
  set_valign(Gtk::ALIGN_END);
  set_halign(Gtk::ALIGN_FILL);
  bar_.get_style_context()->add_class("snack-bar");
  message_.get_style_context()->add_class("snack-bar-message");
  message_.set_selectable(true);
  message_.set_line_wrap(true);
  message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  message_.set_xalign(0);
  message_.set_hexpand(true);
  close_->set_size_request(20, 20);
  close_->set_valign(Gtk::ALIGN_START);
  close_->get_style_context()->add_class("snack-bar-close");
  close_->signal_clicked().connect([this] { controller_->_onClose(); });
  top_.pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
  top_.pack_end(*close_, Gtk::PACK_SHRINK);
  bar_.pack_start(top_, Gtk::PACK_SHRINK);
  bar_.pack_start(copy_, Gtk::PACK_SHRINK);
  add(bar_);
  bar_.show_all();
  // The listener runs refresh on every change of the controller, and the destructor removes it
  // again. The direct refresh call makes the first state match the controller without waiting for
  // a change.
  listenerId_ = controller_->addListener([this] { refresh(); });
  refresh();
}

SnackBarArea::~SnackBarArea() {
  controller_->removeListener(listenerId_);
}

void SnackBarArea::refresh() {
  const auto& bar = controller_->visibleBar();
  // When the bar goes away the old text is left in the label, and it is hidden together with the
  // area.
  if (bar) message_.set_text(bar->message + "\n");
  // Reveal and visibility both follow the bar, and with no transition the area appears and
  // vanishes at once.
  set_reveal_child(bar.has_value());
  set_visible(bar.has_value());
}

}  // namespace zelvor
