// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/server_user_manager/key_manager_page.h"

#include "controller/controller_registry.h"
#include "objects/api_server.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/loader_box.h"

namespace zelvor {
namespace {
// Registers the page factory for KeyManagerRoute during static initialisation.
const PageRegistration<KeyManagerRoute> registration([](const PageContext& ctx,
                                                        const std::shared_ptr<ApiServer>& server) {
  return std::make_unique<KeyManagerPage>(ctx, server);
});
}  // namespace

// The controller is put into the registry under the route id.
KeyManagerPage::KeyManagerPage(const PageContext& ctx, std::shared_ptr<ApiServer> server)
    : Page(ctx.routeId),
      server_(std::move(server)),
      controller_(
          ControllerRegistry::instance().put(std::make_shared<KeyManagerPageController>(), ctx.routeId)),
      bar_(KeyManagerPageController::kTitle),
      info_([this](KeyManagerInfoCard::Action action) { run(action); }) {
  setAppBar(bar_);
  column_.pack_start(errorBar_, Gtk::PACK_SHRINK);
  column_.pack_start(info_, Gtk::PACK_SHRINK);
  body_.addPageColumn(column_);
  // The loader box is managed and wraps the scroll body; the pointer stays valid while the page
  // holds it.
  loader_ = Gtk::make_managed<LoaderBox>(body_);
  loader_->set_vexpand(true);
  pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The server and route id reach the controller before it is bound to the page.
  controller_->initController(server_, ctx.routeId);
  bindController(controller_);
  // The first status request starts only after the first frame, so the page is already on screen.
  afterFirstFrame([this] { controller_->startRegistration(); });
}

void KeyManagerPage::refresh() {
  const auto& c = *controller_;
  // Prefers the controller's server and falls back to the one the route was given.
  const auto& server = c.apiServer ? c.apiServer : server_;
  info_.show(c.card(), c.errorButtons(), c.openWindowEnabled(), server ? server->name() : std::string());
  errorBar_.update(ErrorBarInput::from(&c.serverResponse, nullptr));
  // The loader follows the waiting flag of the controller's last response.
  loader_->setLoading(c.serverResponse.waiting);
}

Task<bool> KeyManagerPage::onWillPop() {
  // Held across the call: leaving may release the page's controllers.
  auto controller = controller_;
  // True lets the pop go on; false keeps the page, as when the controller went home itself.
  co_return controller->onWillPop();
}

void KeyManagerPage::run(KeyManagerInfoCard::Action action) {
  // The operation may leave the page; the controller stays alive until it returns.
  auto c = controller_;
  using Action = KeyManagerInfoCard::Action;
  switch (action) {
    case Action::goToIndexPage:
      c->goToIndexPage();
      break;
    case Action::userAbort:
      c->onUserAbort();
      break;
    case Action::openWindow:
      c->onOpenBrowserWindow();
      break;
    case Action::startRegistration:
      c->startRegistration();
      break;
    case Action::checkStatus:
      c->requestApiStatus();
      break;
    case Action::go:
      // Go does something only while the controller holds a redirect.
      if (c->redirect) c->externalWebGoTo(*c->redirect);
      break;
    case Action::logout:
      c->onLogout();
      break;
    case Action::register_:
      c->onRegister();
      break;
    case Action::renewal:
      c->onRenewal();
      break;
  }
}

}  // namespace zelvor
