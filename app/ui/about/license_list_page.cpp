// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about/license_list_page.h"

#include "controller/controller_registry.h"
#include "pages/page_registry.h"
#include "ui/about/about_page.h"
#include "ui/routes.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {
// Registers the factory that builds this page for LicenseListRoute, which takes no argument.
const PageRegistration<LicenseListRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<LicenseListPage>(ctx);
});
}  // namespace

LicenseListPage::LicenseListPage(const PageContext& ctx)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<LicenseListController>(), ctx.routeId)),
      bar_(LicenseListController::kTitle) {
  setAppBar(bar_);
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  bindController(controller_);
  // The catalogue is read only after the first frame has been drawn; the lambda holds the
  // controller itself rather than the page.
  afterFirstFrame([c = controller_] { c->initController(); });
}

std::string LicenseListPage::entryName(const LibraryLicense& library) {
  return library.name + " " + library.version + ", " + library.license;
}

Gtk::Widget* LicenseListPage::entry(const LibraryLicense& library) {
  auto* title = Gtk::make_managed<Gtk::Label>(library.name + "  " + library.version);
  title->get_style_context()->add_class("title-styled");
  // The tap handler holds only a weak reference, so a button does not keep the controller alive,
  // and a tap after the controller is gone does nothing; the library is captured by value.
  std::weak_ptr<LicenseListController> weak = controller_;
  auto* button = AboutPage::entryButton(title, Widgets::wrapLabel(library.license), entryName(library), [weak, library] {
    if (auto c = weak.lock()) c->openLicense(library);
  });
  entries_.push_back(button);
  return button;
}

void LicenseListPage::refresh() {
  const auto& c = *controller_;
  // refresh runs on every controller update; the list is built at most once, and only after
  // initController has set loaded, so later updates never add the entries twice.
  if (!c.loaded || built_) return;
  built_ = true;
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(kSideMargin);
  column->set_margin_end(kSideMargin);
  column->set_margin_top(8);
  column->set_margin_bottom(8);
  // An empty catalogue shows the kEmpty notice in place of entries.
  if (c.libraries.empty()) column->pack_start(*Widgets::wrapLabel(LicenseListController::kEmpty), Gtk::PACK_SHRINK);
  // All at once: a few hundred plain buttons build in a frame, and every entry is findable.
  for (const auto& library : c.libraries) column->pack_start(*entry(library), Gtk::PACK_SHRINK);
  column->show_all();
  body_.addRow(*column);
}

}  // namespace zelvor
