// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/api_server/api_server_page.h"

#include "controller/controller_registry.h"
#include "objects/api_server.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/card_widget.h"
#include "widgets/list_tile.h"
#include "widgets/loader_box.h"

namespace zelvor {
namespace {
// Registers the factory that builds this page for ApiServerRoute.
const PageRegistration<ApiServerRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<ApiServerPage>(ctx);
});

// A left-aligned label; titles are not wrapped, descriptions are.
Gtk::Label* tileLabel(const std::string& text, bool wrap) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_line_wrap(wrap);
  return l;
}
}  // namespace

std::string ApiServerPage::entryName(const ApiServer& server) {
  std::string name = ApiServerController::entryTitle(server);
  // Line breaks become spaces, so "NAME\nAccounts: 2" is read as "NAME Accounts: 2".
  for (char& ch : name)
    if (ch == '\n') ch = ' ';
  return name;
}

ApiServerPage::ApiServerPage(const PageContext& ctx)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<ApiServerController>(), ctx.routeId)),
      bar_(ApiServerController::kTitle) {
  setAppBar(bar_);
  card_ = Gtk::make_managed<CardWidget>(
      CardWidget::Params{.title = ApiServerController::kHeading, .spaceBeforeChild = true, .child = &list_});
  column_.pack_start(*card_, Gtk::PACK_SHRINK);
  column_.pack_start(errorBar_, Gtk::PACK_SHRINK);
  body_.addPageColumn(column_);
  // The loader wraps the whole body, which lies under its veil while the controller waits.
  loader_ = Gtk::make_managed<LoaderBox>(body_);
  loader_->set_vexpand(true);
  pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  bindController(controller_);
  // The list is requested only after the first frame, with the page's route id so the controller
  // can leave this page once a server is chosen.
  afterFirstFrame([this, routeId = ctx.routeId] { controller_->initController(routeId); });
}

void ApiServerPage::refresh() {
  const auto& c = *controller_;
  // The key records, per server, its address in memory, its title and its description; the list is
  // rebuilt only when the key differs, e.g. when an account count changes or another object takes
  // an entry's place.
  std::string key;
  for (const auto& server : c.servers) {
    if (!server) continue;
    key += std::to_string(reinterpret_cast<uintptr_t>(server.get())) + '\t' +
           ApiServerController::entryTitle(*server) + '\t' + server->description + '\n';
  }
  if (!listBuilt_ || key != listKey_) {
    listKey_ = key;
    listBuilt_ = true;
    rebuildList();
  }
  // The message bar follows the controller's response on every refresh, whether or not the list
  // changed.
  errorBar_.update(ErrorBarInput::from(&c.serverResponse, nullptr));
  loader_->setLoading(c.serverResponse.waiting);
}

void ApiServerPage::rebuildList() {
  // The old buttons and separators are destroyed outright and entries_ is emptied, so it again
  // matches the buttons shown.
  for (auto* child : list_.get_children()) gtk_widget_destroy(child->gobj());
  entries_.clear();
  // Separators go only between entries; null servers are skipped and get none.
  bool first = true;
  for (const auto& server : controller_->servers) {
    if (!server) continue;
    if (!first)
      list_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    first = false;
    list_.pack_start(*entry(server), Gtk::PACK_SHRINK);
  }
  list_.show_all();
  ++listBuilds_;
}

Gtk::Widget* ApiServerPage::entry(const std::shared_ptr<ApiServer>& server) {
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("insert-link-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  auto* title = tileLabel(ApiServerController::entryTitle(*server), false);
  title->get_style_context()->add_class("title-styled");
  auto* subtitle = tileLabel(server->description, true);
  auto* tile =
      Gtk::make_managed<ListTile>(icon, title, server->description.empty() ? nullptr : subtitle, nullptr);
  // A button: click, Enter, Space and the accessible "click" all choose the server.
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("server-tile");
  button->add(*tile);
  // The accessible name is the one-line title; the description, when there is one, becomes the
  // accessible description.
  button->get_accessible()->set_name(entryName(*server));
  if (!server->description.empty()) button->get_accessible()->set_description(server->description);
  // Only a weak reference to the controller is kept, so a tap after it is gone does nothing; the
  // server's shared pointer is captured by value and lives as long as the handler.
  std::weak_ptr<ApiServerController> weak = controller_;
  button->signal_clicked().connect([weak, server] {
    if (auto c = weak.lock()) c->onServerSelected(server);
  });
  entries_.push_back(button);
  return button;
}

}  // namespace zelvor
