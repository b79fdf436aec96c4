// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/import_wallet_page.h"

#include "controller/controller_registry.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/card_widget.h"

namespace zelvor {
namespace {
// Builds this page for ImportWalletRoute, which carries no argument.
const PageRegistration<ImportWalletRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<ImportWalletPage>(ctx);
});
}  // namespace

ImportWalletPage::ImportWalletPage(const PageContext& ctx)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<ImportController>(), ctx.routeId)),
      bar_(kTitle),
      choose_("Datei auswählen", [this] { controller_->loadWalletFile(); }) {
  setAppBar(bar_);
  text_.set_text(kText);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text_.set_xalign(0);
  text_.get_style_context()->add_class("body-text");
  // The 20-pixel gap below the text.
  text_.set_margin_bottom(20);
  error_.set_line_wrap(true);
  error_.set_xalign(0);
  error_.set_selectable(true);
  error_.set_margin_bottom(10);
  error_.get_style_context()->add_class("error-text");
  // show_all below leaves the error label hidden; only refresh shows it, once there is an error.
  error_.set_no_show_all(true);
  column_.pack_start(text_, Gtk::PACK_SHRINK);
  column_.pack_start(error_, Gtk::PACK_SHRINK);
  column_.pack_start(choose_, Gtk::PACK_SHRINK);
  body_.addRow(*Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &column_}));
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The route id and the cleared error are in place before the page starts following the
  // controller.
  controller_->initController(ctx.routeId);
  bindController(controller_);
  choose_.grab_focus();
}

void ImportWalletPage::refresh() {
  const auto& error = controller_->errorText;
  if (error) {
    // The text is replaced only when it differs from what is shown.
    if (error_.get_text() != *error) error_.set_text(*error);
    error_.show();
  } else {
    error_.hide();
  }
}

}  // namespace zelvor
