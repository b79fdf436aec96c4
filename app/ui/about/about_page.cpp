// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about/about_page.h"

#include "controller/controller_registry.h"
#include "pages/page_registry.h"
#include "platform/gtk/assets.h"
#include "ui/routes.h"
#include "utils/log.h"
#include "widgets/list_tile.h"

namespace zelvor {
namespace {
// Registers AboutPage for AboutRoute during static initialisation; the route takes no argument.
const PageRegistration<AboutRoute> registration([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<AboutPage>(ctx);
});

// Returns null when the asset path is empty or the image cannot be read, and the page is then
// built without a logo.
Gtk::Image* logo(int size) {
  const std::string path = assetPath("images/zelvor_logo.png");
  if (path.empty()) return nullptr;
  try {
    // Scales the image to fit a size by size square, keeping its aspect ratio.
    return Gtk::make_managed<Gtk::Image>(Gdk::Pixbuf::create_from_file(path, size, size, true));
  } catch (const Glib::Error& e) {
    Log::w("AboutPage", "logo: " + std::string(e.what()));
    return nullptr;
  }
}

// Long text wraps and is centred, at most 60 characters wide.
void centred(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_justify(Gtk::JUSTIFY_CENTER);
  label.set_max_width_chars(60);
}
}  // namespace

AboutPage::AboutPage(const PageContext& ctx)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<AboutController>(), ctx.routeId)),
      bar_(AboutController::kTitle) {
  setAppBar(bar_);
  column_.set_margin_start(kSideMargin);
  column_.set_margin_end(kSideMargin);
  column_.set_margin_top(16);
  column_.set_margin_bottom(16);
  // The logo is packed only when it loaded.
  if (Gtk::Image* image = logo(kLogoSize)) column_.pack_start(*image, Gtk::PACK_SHRINK);
  name_.get_style_context()->add_class("about-name");
  column_.pack_start(name_, Gtk::PACK_SHRINK);
  column_.pack_start(version_, Gtk::PACK_SHRINK);
  description_.set_text(AboutController::kDescription);
  centred(description_);
  description_.set_margin_top(8);
  column_.pack_start(description_, Gtk::PACK_SHRINK);
  legal_.set_text(AboutController::legalNotice(std::time(nullptr)));
  centred(legal_);
  legal_.get_style_context()->add_class("list-tile-subtitle");
  column_.pack_start(legal_, Gtk::PACK_SHRINK);

  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  list->set_margin_top(16);
  // The entry callbacks hold only a weak pointer, so the buttons do not keep the controller alive,
  // and a click after it is gone does nothing.
  std::weak_ptr<AboutController> weak = controller_;
  for (const AboutDocument& document : AboutController::documents())
    list->pack_start(*entry(document.label,
                            [weak, document] {
                              if (auto c = weak.lock()) c->openDocument(document);
                            }),
                     Gtk::PACK_SHRINK);
  // The licences entry comes after the documents, as the last entry.
  list->pack_start(*entry(AboutController::kLicensesLabel,
                          [weak] {
                            if (auto c = weak.lock()) c->openLicenses();
                          }),
                   Gtk::PACK_SHRINK);
  column_.pack_start(*list, Gtk::PACK_SHRINK);

  body_.addRow(column_);
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The widgets are shown before the controller is bound, so a refresh triggered by the binding
  // updates labels that are already visible.
  bindController(controller_);
  // initController runs only after the first frame, so the page appears before the package
  // information is read. The lambda holds a strong reference, and spawnOwned ties the task to the
  // controller.
  afterFirstFrame([c = controller_] { c->spawnOwned(c->initController()); });
}

// Builds a flat button around a ListTile with a trailing arrow icon; name becomes the accessible
// name, so screen readers announce the label.
Gtk::Button* AboutPage::entryButton(Gtk::Widget* title, Gtk::Widget* subtitle, const std::string& name,
                                    std::function<void()> onTap) {
  auto* arrow = Gtk::make_managed<Gtk::Image>();
  arrow->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add(*Gtk::make_managed<ListTile>(nullptr, title, subtitle, arrow));
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("about-entry");
  // Entries made through entry pass their label as the name.
  button->get_accessible()->set_name(name);
  button->signal_clicked().connect(std::move(onTap));
  return button;
}

// Each entry is kept in entries_ in the order of creation; the widget itself is managed and owned
// by the box it is packed into.
Gtk::Button* AboutPage::entry(const std::string& label, std::function<void()> onTap) {
  auto* button = entryButton(Gtk::make_managed<Gtk::Label>(label), nullptr, label, std::move(onTap));
  entries_.push_back(button);
  return button;
}

// Unknown package information falls back to the fixed application name and an empty version label.
// A known version "1.2.0" shows as "Version 1.2.0".
void AboutPage::refresh() {
  const auto& info = controller_->packageInfo;
  name_.set_text(info.appName == CheckForUpdate::kUnknown ? "Zelvor Vote" : info.appName);
  version_.set_text(info.version == CheckForUpdate::kUnknown ? "" : "Version " + info.version);
}

}  // namespace zelvor
