// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app_update/app_update_page.h"

#include "controller/controller_registry.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "utils/link_markup.h"
#include "widgets/list_tile.h"
#include "widgets/markdown_view.h"

namespace zelvor {
namespace {
// Registers the factory that builds this page for AppUpdateRoute.
const PageRegistration<AppUpdateRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<AppUpdatePage>(ctx);
});

constexpr const char* kPackageName = "Package name";
constexpr const char* kInstalledRev = "Installed App Rev";
constexpr const char* kAppDirectory = "App Directory";
constexpr const char* kAvailableRev = "Available App Rev";
constexpr const char* kAvailableUrl = "Available App URL";

Gtk::Separator* divider() {
  auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  line->get_style_context()->add_class("divider");
  return line;
}
}  // namespace

// The check button is built in the initializer list with a handler that starts a feed read bound
// to the controller.
AppUpdatePage::AppUpdatePage(const PageContext& ctx)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<AppUpdateController>(), ctx.routeId)),
      bar_(AppUpdateController::kTitle),
      checkButton_(kCheckForUpdates, [this] { controller_->checkForUpdates(); }) {
  setAppBar(bar_);
  column_.pack_start(errorBar_, Gtk::PACK_SHRINK);
  // Each title is both the tile's heading and the key setValue and valueOf search for, so the
  // titles must differ from each other.
  _infoTile(kPackageName);
  _infoTile(kInstalledRev);
  _infoTile(kAppDirectory);
  column_.pack_start(*divider(), Gtk::PACK_SHRINK);
  _infoTile(kAvailableRev);
  _infoTile(kAvailableUrl);
  column_.pack_start(*divider(), Gtk::PACK_SHRINK);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  buttons->set_halign(Gtk::ALIGN_START);
  buttons->set_margin_start(16);
  buttons->set_margin_top(8);
  buttons->set_margin_bottom(8);
  buttons->pack_start(checkButton_, Gtk::PACK_SHRINK);
  column_.pack_start(*buttons, Gtk::PACK_SHRINK);
  column_.pack_start(*divider(), Gtk::PACK_SHRINK);
  body_.addRow(column_);
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  bindController(controller_);
  // onPostFrameCallback runs after the first frame as a flow bound to the controller; the lambda
  // holds the controller, not the page.
  afterFirstFrame([c = controller_] { c->spawnOwned(c->onPostFrameCallback()); });
}

Gtk::Label* AppUpdatePage::_infoTile(const std::string& title) {
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_xalign(0);
  heading->get_style_context()->add_class("title-styled");
  auto* value = Gtk::make_managed<Gtk::Label>();
  value->set_xalign(0);
  value->set_line_wrap(true);
  // Words may break between characters, so a long path or address without spaces still wraps.
  value->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  value->set_selectable(true);
  value->get_style_context()->add_class("list-tile-subtitle");
  // Connected before the default handler (false) and returning true, so a clicked link is opened
  // by MarkdownView::openLink and GTK's own handling is skipped.
  value->signal_activate_link().connect(
      [](const Glib::ustring& uri) {
        MarkdownView::openLink(uri);
        return true;
      },
      false);
  auto* tile = Gtk::make_managed<ListTile>(nullptr, heading, value, nullptr);
  tile->set_margin_start(16);
  tile->set_margin_end(16);
  tile->set_margin_top(8);
  tile->set_margin_bottom(8);
  column_.pack_start(*tile, Gtk::PACK_SHRINK);
  // The pair ties the title to its value label for setValue and valueOf.
  values_.emplace_back(title, value);
  return value;
}

void AppUpdatePage::setValue(const std::string& title, const std::string& value) {
  for (auto& [name, label] : values_) {
    if (name != title) continue;
    // An empty value shows "Not set"; LinkMarkup turns the text into markup, and the label is set
    // only when that markup changed, so a refresh with equal values leaves the label untouched.
    const std::string markup = LinkMarkup::fromText(value.empty() ? kNotSet : value);
    if (label->get_label() != markup) label->set_markup(markup);
    const std::string accessible = title + ": " + (value.empty() ? kNotSet : value);
    // The accessible name reads title and value together, e.g. "Package name: Not set".
    label->get_accessible()->set_name(accessible);
  }
}

std::string AppUpdatePage::valueOf(const std::string& title) const {
  for (const auto& [name, label] : values_)
    if (name == title) return label->get_text();
  return "";
}

void AppUpdatePage::refresh() {
  const auto& c = *controller_;
  setValue(kPackageName, c.packageInfo.packageName);
  setValue(kInstalledRev, c.packageInfo.version);
  setValue(kAppDirectory, c.appDirectory);
  setValue(kAvailableRev, c.availableRev());
  setValue(kAvailableUrl, c.appUrl());
  // The button stays disabled while a read runs.
  checkButton_.set_sensitive(!c.checking);
  // One message per new failure: the id carries the count, e.g. the second failure gives
  // "app-update-2", so each failure reaches the bar with an id of its own.
  if (c.failures != shownFailures_) {
    shownFailures_ = c.failures;
    ErrorBarInput input;
    input.serverResponseId = "app-update-" + std::to_string(c.failures);
    input.message = AppUpdateController::kFeedFailed;
    input.messageLong = AppUpdateController::kFeedFailed;
    errorBar_.update(std::move(input));
  }
}

}  // namespace zelvor
