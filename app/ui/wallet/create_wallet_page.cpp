// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/create_wallet_page.h"

#include "controller/controller_registry.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/card_widget.h"
#include "widgets/max_width_bin.h"

namespace zelvor {
namespace {
// Registers the factory for CreateWalletRoute during static initialisation. The route takes no
// argument.
const PageRegistration<CreateWalletRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<CreateWalletPage>(ctx);
});

// One width limit, shared by the three fields' Params and by their MaxWidthBin wrappers.
constexpr int kFieldMaxWidth = 350;

// Shared by the intro and the done text. Wrapping at word or character boundaries lets long
// compound words still break, and the text is left-aligned.
void styleText(Gtk::Label& label, const std::string& text) {
  label.set_text(text);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_xalign(0);
  label.get_style_context()->add_class("body-text");
}
}  // namespace

// The controller is registered under this route's id before the fields are built, because each
// field's Params takes a text value from it. The member order in the header, controller_ before
// the fields, guarantees this.
CreateWalletPage::CreateWalletPage(const PageContext& ctx)
    : Page(ctx.routeId),
      controller_(
          ControllerRegistry::instance().put(std::make_shared<CreateWalletController>(), ctx.routeId)),
      bar_(kTitle),
      name_(TextFieldWidget::Params{.controller = controller_->nameController,
                                    .hintText = "Name",
                                    .labelText = "Name",
                                    .onChanged = [this](const std::string&) { controller_->updateMe(); },
                                    .onSubmitted = [this](const std::string&) { controller_->updateMe(); },
                                    .maxWidth = kFieldMaxWidth}),
      pwd_(TextFieldWidget::Params{.controller = controller_->pwdController,
                                   .hintText = "Passwort",
                                   .labelText = "Passwort",
                                   .onChanged = [this](const std::string&) { controller_->updateMe(); },
                                   .onSubmitted = [this](const std::string&) { submit(); },
                                   .maxWidth = kFieldMaxWidth,
                                   .obscureText = true}),
      pwdRepeat_(TextFieldWidget::Params{.controller = controller_->pwdRepeatController,
                                         .hintText = "Passwort",
                                         .labelText = "Passwort wiederholen",
                                         .onChanged = [this](const std::string&) { controller_->updateMe(); },
                                         .onSubmitted =
                                             [this](const std::string&) {
                                               // Enter in the repeat field submits only if the last
                                               // refresh allowed it, matching the finish button.
                                               // Enter in the first password field always submits,
                                               // and onClickEncryptKeys checks allowEncrypt again.
                                               if (allowEncryptAtRefresh_) submit();
                                             },
                                         .maxWidth = kFieldMaxWidth,
                                         .obscureText = true}),
      finish_("Fertigstellen", nullptr),
      understood_("Verstanden", [this] { controller_->onFinish(); }) {
  // Empties the fields, resets walletCreated and records the route, so onFinish can close exactly
  // this page.
  controller_->initController(ctx.routeId);
  setAppBar(bar_);

  styleText(intro_, kIntro);
  inputView_.pack_start(*Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &intro_}),
                        Gtk::PACK_SHRINK);
  fatalError_.set_line_wrap(true);
  fatalError_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  fatalError_.set_xalign(0);
  fatalError_.set_selectable(true);
  fatalError_.get_style_context()->add_class("error-text");
  // no_show_all keeps the error label hidden through the show_all below. refresh shows it only
  // while the controller reports fatalError.
  fatalError_.set_no_show_all(true);
  // Each field keeps at most 350 pixels, label and error included, centred in the card.
  for (TextFieldWidget* field : {&name_, &pwd_, &pwdRepeat_})
    form_.pack_start(*Gtk::make_managed<MaxWidthBin>(*field, [](int) { return kFieldMaxWidth; }),
                     Gtk::PACK_SHRINK);
  form_.pack_start(fatalError_, Gtk::PACK_SHRINK);
  form_.pack_start(finish_, Gtk::PACK_SHRINK);
  inputView_.pack_start(*Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &form_}),
                        Gtk::PACK_SHRINK);

  styleText(doneText_, kDoneText);
  doneColumn_.pack_start(doneText_, Gtk::PACK_SHRINK);
  doneColumn_.pack_start(understood_, Gtk::PACK_SHRINK);
  doneView_.pack_start(*Gtk::make_managed<CardWidget>(CardWidget::Params{
                           .title = kTitleDone, .spaceBeforeChild = true, .child = &doneColumn_}),
                       Gtk::PACK_SHRINK);
  // Keeps the confirmation view hidden when the page's show_all runs.
  doneView_.set_no_show_all(true);

  content_.pack_start(inputView_, Gtk::PACK_SHRINK);
  content_.pack_start(doneView_, Gtk::PACK_SHRINK);
  body_.addRow(content_);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Shows the done view's children first, then hides the view itself. A later set_visible(true) in
  // refresh then reveals a fully shown view.
  doneView_.show_all();
  doneView_.hide();
  bindController(controller_);
  // Focus starts in the name field.
  name_.grabFocus();
}

CreateWalletPage::~CreateWalletPage() {
  // The entries follow their text values, so this empties them as well.
  controller_->wipePasswords();
}

// Starts the flow without waiting for it. runFlow binds it to the controller, so closing the page
// ends it.
void CreateWalletPage::submit() {
  controller_->runFlow(controller_->onClickEncryptKeys());
}

// Derives all visible state from the controller: which view and title to show, whether finishing
// is allowed, the error text and the focus.
void CreateWalletPage::refresh() {
  const auto& c = *controller_;
  bar_.setTitle(c.walletCreated ? kTitleDone : kTitle);
  inputView_.set_visible(!c.walletCreated);
  doneView_.set_visible(c.walletCreated);
  // Cached for the repeat field's Enter handler, which runs between refreshes.
  allowEncryptAtRefresh_ = c.allowEncrypt();
  // The finish button gets a submit handler only while allowEncrypt holds; otherwise it is given
  // none.
  finish_.setOnPressed(allowEncryptAtRefresh_ ? std::function<void()>([this] { submit(); }) : nullptr);
  if (c.fatalError) {
    // Example: with fatalErrorText "X" the label reads kFatalError, a blank line, then X. With it
    // empty, as after createNewKeys fails, only kFatalError is shown.
    const std::string text = std::string(CreateWalletController::kFatalError) +
                             (c.fatalErrorText.empty() ? "" : "\n\n" + c.fatalErrorText);
    // Skips setting identical text, so repeated refreshes leave the label's text and any selection
    // in it alone.
    if (fatalError_.get_text() != text) fatalError_.set_text(text);
    fatalError_.show();
  } else {
    fatalError_.hide();
  }
  // After creation, focus moves to "Verstanden". The has_focus check avoids grabbing it again on
  // each refresh.
  if (c.walletCreated && !understood_.has_focus()) understood_.grab_focus();
}

}  // namespace zelvor
