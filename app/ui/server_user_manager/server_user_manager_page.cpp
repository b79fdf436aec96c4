// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/server_user_manager/server_user_manager_page.h"

#include "controller/controller_registry.h"
#include "objects/api_server.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/loader_box.h"

namespace zelvor {
namespace {
// The registry is handed a factory for ServerUserManagerRoute, and the factory builds this page
// from the page context and the server it receives.
const PageRegistration<ServerUserManagerRoute> registration([](const PageContext& ctx,
                                                               const std::shared_ptr<ApiServer>& server) {
  return std::make_unique<ServerUserManagerPage>(ctx, server);
});

// Gives the shared look for body text. The label wraps at word or character boundaries, so a long
// host name or word breaks inside the card instead of widening it. It is left-aligned and gets the
// "body-text" style class.
void textStyle(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_xalign(0);
  label.get_style_context()->add_class("body-text");
}

// Calls an operation of the controller while it lives (the buttons may outlast it briefly).
template <typename Fn>
std::function<void()> call(const std::shared_ptr<ServerUserManagerController>& controller, Fn fn) {
  // The closure holds only a weak reference, so a button never keeps the controller alive. After
  // the controller is destroyed, pressing the button does nothing.
  return [weak = std::weak_ptr<ServerUserManagerController>(controller), fn] {
    if (auto c = weak.lock()) fn(*c);
  };
}

// The field's label with the required mark; its accessible name stays the plain label. The
// card keeps it at the width of content boxes.
TextFieldWidget::Params fieldParams(std::shared_ptr<TextValue> value, const std::string& label,
                                    std::function<void(const std::string&)> onChanged,
                                    std::function<void(const std::string&)> onSubmitted) {
  // The hint is empty and the field is limited to one line. The visible label gets kRequiredMark
  // appended; the constructor then sets the accessible name back to the bare label.
  return TextFieldWidget::Params{.controller = std::move(value),
                                 .hintText = "",
                                 .labelText = label + ServerUserManagerPage::kRequiredMark,
                                 .onChanged = std::move(onChanged),
                                 .onSubmitted = std::move(onSubmitted),
                                 .maxLines = 1};
}
}  // namespace

// Members are initialised in header order. server_ comes before bar_ and identity_, so the
// server's name is ready for them. controller_ comes before every call(controller_, …) and every
// field that reads its text values. A null server gives an empty host name.
ServerUserManagerPage::ServerUserManagerPage(const PageContext& ctx, std::shared_ptr<ApiServer> server)
    : Page(ctx.routeId),
      server_(std::move(server)),
      controller_(
          ControllerRegistry::instance().put(std::make_shared<ServerUserManagerController>(), ctx.routeId)),
      bar_(server_ ? server_->name() : std::string()),
      identity_(server_ ? server_->name() : std::string(),
                call(controller_, [](auto& c) { c.goToIndexPage(); })),
      start_(ServerUserManagerController::kStartButton,
             call(controller_, [](auto& c) { c.onGoToServerUserManagerPage(); })),
      participantId_(fieldParams(
          controller_->participantIdController, ServerUserManagerController::kParticipantIdLabel,
          [this](const std::string&) { controller_->updateMe(); }, nullptr)),
      verificationCode_(fieldParams(
          controller_->verificationCodeController, ServerUserManagerController::kVerificationCodeLabel,
          [this](const std::string&) { controller_->updateMe(); },
          [this](const std::string&) {
            // Enter in the code field registers only under the same conditions that enable the
            // submit button in refresh: registration is allowed and no server response is pending.
            // A second Enter during a request therefore sends nothing.
            if (controller_->allowManualRegister() && !controller_->serverResponse.waiting)
              controller_->onManualRegistration();
          })),
      manual_(ServerUserManagerController::kManualButton, false, false, nullptr),
      without_(ServerUserManagerController::kWithoutButton,
               call(controller_, [](auto& c) { c.onContinueWithoutVerification(); })) {
  setAppBar(bar_);
  // The accessible names use the plain labels without the " *" mark. "Pflichtfeld" then tells
  // screen readers that both fields are required.
  participantId_.entry()->get_accessible()->set_name(ServerUserManagerController::kParticipantIdLabel);
  verificationCode_.entry()->get_accessible()->set_name(ServerUserManagerController::kVerificationCodeLabel);
  for (auto* field : {&participantId_, &verificationCode_})
    field->entry()->get_accessible()->set_description("Pflichtfeld");

  // The verification card: host name large, the full address, the explanation, the button.
  Pango::AttrList large;
  // Pango sizes are measured in 1/PANGO_SCALE of a point, so this makes the host name 20 pt.
  auto size = Pango::Attribute::create_attr_size(20 * PANGO_SCALE);
  large.insert(size);
  host_.set_attributes(large);
  host_.set_xalign(0);
  host_.set_selectable(true);
  url_.set_xalign(0);
  url_.set_selectable(true);
  textStyle(verificationText_);
  verificationColumn_.pack_start(host_, Gtk::PACK_SHRINK);
  verificationColumn_.pack_start(url_, Gtk::PACK_SHRINK);
  verificationColumn_.pack_start(verificationText_, Gtk::PACK_SHRINK);
  verificationColumn_.pack_start(start_, Gtk::PACK_SHRINK);
  // The card is created with make_managed, so the GTK container it is packed into owns it. The
  // page keeps only a raw pointer to it.
  verificationCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &verificationColumn_});

  // The manual registration card.
  manualHeading_.set_text(ServerUserManagerController::kManualHeading);
  textStyle(manualHeading_);
  manualColumn_.pack_start(manualHeading_, Gtk::PACK_SHRINK);
  manualColumn_.pack_start(participantId_, Gtk::PACK_SHRINK);
  manualColumn_.pack_start(verificationCode_, Gtk::PACK_SHRINK);
  manualColumn_.pack_start(manual_, Gtk::PACK_SHRINK);
  manualCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &manualColumn_});

  withoutCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &without_});

  // The order from top to bottom is: the identity confirmation, the message bar, then the
  // verification, manual and without-verification cards.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&identity_, &errorBar_, verificationCard_,
                                                            manualCard_, withoutCard_})
    column_.pack_start(*w, Gtk::PACK_SHRINK);
  body_.addPageColumn(column_);
  // The loader wraps the scroll body, so the loading state covers the whole page content below the
  // app bar.
  loader_ = Gtk::make_managed<LoaderBox>(body_);
  loader_->set_vexpand(true);
  pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
  // Everything is shown first; refresh then hides the cards that the controller's state rules out.
  show_all();
  // initController runs once before the controller is bound and once more after the first frame,
  // both times with the page's own server and route id.
  controller_->initController(server_, ctx.routeId);
  bindController(controller_);
  afterFirstFrame([this, routeId = ctx.routeId] { controller_->initController(server_, routeId); });
}

// The controller's apiServer is preferred over the server the page was built with, so a server
// change in the controller updates all host texts.
void ServerUserManagerPage::refresh() {
  const auto& c = *controller_;
  const auto& server = c.apiServer ? c.apiServer : server_;
  const std::string host = server ? server->name() : std::string();
  // shownHost_ starts as "\n", which differs from any host, including an empty one. The first
  // refresh therefore always fills the app bar, confirmation card, host label and explanation.
  // Later refreshes rewrite them only when the host changes.
  if (host != shownHost_) {
    shownHost_ = host;
    bar_.setTitle(host);
    identity_.setHost(host);
    host_.set_text(host);
    verificationText_.set_text(ServerUserManagerController::verificationText(host) + "\n\n" +
                               ServerUserManagerController::automatedText(host));
  }
  const std::string url = server ? server->serverUrl : std::string();
  // The URL label is written only when its text differs, so unchanged refreshes leave the label
  // untouched.
  if (url_.get_text() != url) url_.set_text(url);

  // Once an identity exists, the confirmation replaces the verification and manual cards. The
  // verification card also needs showVerificationCard(). refresh never hides the card for going on
  // without verification.
  identity_.set_visible(c.identityCreated);
  verificationCard_->set_visible(!c.identityCreated && c.showVerificationCard());
  manualCard_->set_visible(!c.identityCreated);
  // The message bar belongs to the cards that the confirmation replaces.
  if (!c.identityCreated) errorBar_.update(ErrorBarInput::from(&c.serverResponse, nullptr));
  // The submit button is enabled by allowManualRegister and shows the waiting state. Its action is
  // handed over again on every refresh, holding the same weak reference as the other buttons.
  manual_.update(c.allowManualRegister(), c.serverResponse.waiting,
                 call(controller_, [](auto& ctl) { ctl.onManualRegistration(); }));
  // The loader is active exactly while a server response is pending.
  loader_->setLoading(c.serverResponse.waiting);
}

}  // namespace zelvor
