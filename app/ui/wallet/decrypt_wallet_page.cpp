// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/decrypt_wallet_page.h"

#include "controller/controller_registry.h"
#include "objects/wallet.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/card_widget.h"
#include "widgets/max_width_bin.h"

namespace zelvor {
namespace {
// Registers the factory that the page registry calls when DecryptWalletRoute is pushed; the
// route's argument is the locked profile the page receives.
const PageRegistration<DecryptWalletRoute> registration([](const PageContext& ctx,
                                                           const std::shared_ptr<Wallet>& locked) {
  return std::make_unique<DecryptWalletPage>(ctx, locked);
});

constexpr int kFieldMaxWidth = 250;
}  // namespace

// A null wallet, or one without its inner wallet, leaves the parentheses empty: "Passwort eingeben
// ()".
std::string DecryptWalletPage::title(const Wallet* wallet) {
  return "Passwort eingeben (" + (wallet && wallet->wallet ? wallet->wallet->title() : std::string()) + ")";
}

// The controller is registered under this page's route id. The field's lambdas capture this page,
// so each keystroke makes the controller notify its listeners, and Enter starts the same unlock as
// the button.
DecryptWalletPage::DecryptWalletPage(const PageContext& ctx, std::shared_ptr<Wallet> locked)
    : Page(ctx.routeId),
      wallet_(std::move(locked)),
      controller_(
          ControllerRegistry::instance().put(std::make_shared<DecryptWalletController>(), ctx.routeId)),
      bar_(title(wallet_.get())),
      pwd_(TextFieldWidget::Params{
          .controller = controller_->pwdController,
          .hintText = "Passwort",
          .labelText = "Passwort",
          .onChanged = [this](const std::string&) { controller_->updateMe(); },
          .onSubmitted = [this](const std::string&) { controller_->onClickDecryptWallet(); },
          .maxWidth = 250,
          .obscureText = true}),
      submit_("Weiter", true, false, nullptr) {
  setAppBar(bar_);
  explanation_.set_text(kExplanation);
  explanation_.set_line_wrap(true);
  explanation_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  explanation_.set_xalign(0);
  explanation_.get_style_context()->add_class("body-text");
  column_.pack_start(explanation_, Gtk::PACK_SHRINK);
  column_.pack_start(*Gtk::make_managed<MaxWidthBin>(pwd_, [](int) { return kFieldMaxWidth; }),
                     Gtk::PACK_SHRINK);
  column_.pack_start(submit_, Gtk::PACK_SHRINK);
  auto* card = Gtk::make_managed<CardWidget>(
      CardWidget::Params{.title = kCardTitle, .spaceBeforeChild = true, .child = &column_});
  body_.addRow(*card);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The profile and route id are handed over and the field and error are cleared before the page
  // starts following the controller.
  controller_->initController(wallet_, ctx.routeId);
  bindController(controller_);
  pwd_.grabFocus();
}

// Every way of leaving the page ends here, so the typed password does not outlive the page in the
// shared field.
DecryptWalletPage::~DecryptWalletPage() {
  controller_->wipePasswords();
}

void DecryptWalletPage::refresh() {
  const auto& c = *controller_;
  pwd_.setErrorText(c.errorText);
  // The handler is passed again on each refresh, together with allowDecrypt and isDecrypting.
  submit_.update(c.allowDecrypt(), c.isDecrypting, [this] { controller_->onClickDecryptWallet(); });
}

}  // namespace zelvor
