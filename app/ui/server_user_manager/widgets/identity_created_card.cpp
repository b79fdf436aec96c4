// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/server_user_manager/widgets/identity_created_card.h"

#include "ui/server_user_manager/server_user_manager_controller.h"

namespace zelvor {

IdentityCreatedCard::IdentityCreatedCard(const std::string& host, std::function<void()> action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      button_(ServerUserManagerController::kIdentityCreatedButton, std::move(action)),
      card_(CardWidget::Params{.title = ServerUserManagerController::kIdentityCreatedTitle,
                               .spaceBeforeChild = true,
                               .child = &column_}) {
  // The confirmation text wraps like body text and cannot be selected.
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text_.set_xalign(0);
  text_.set_selectable(false);
  text_.get_style_context()->add_class("body-text");
  column_.pack_start(text_, Gtk::PACK_SHRINK);
  column_.pack_start(button_, Gtk::PACK_SHRINK);
  pack_start(card_, Gtk::PACK_SHRINK);
  // Calls setHost here so the text exists before the first show_all.
  setHost(host);
  show_all();
}

void IdentityCreatedCard::setHost(const std::string& host) {
  // The check skips the work only when the host is unchanged and a text is already set. host_
  // starts empty, so without the empty-text check a first call with an empty host would leave the
  // label blank.
  if (host == host_ && !text_.get_text().empty()) return;
  host_ = host;
  text_.set_text(ServerUserManagerController::identityCreatedText(host));
}

}  // namespace zelvor
