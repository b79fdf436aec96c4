// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/my_app_bar.h"

#include "platform/gtk/assets.h"
#include "utils/log.h"

namespace zelvor {

// Returns a managed, reliefless button at large-toolbar icon size. The same string serves as
// tooltip and accessible name.
Gtk::Button* iconButton(const std::string& iconName, const std::string& accessibleName) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_image_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_tooltip_text(accessibleName);
  b->get_accessible()->set_name(accessibleName);
  b->set_valign(Gtk::ALIGN_CENTER);
  return b;
}

MyAppBar::MyAppBar(const std::string& title, bool isStartPage)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), isStartPage_(isStartPage) {
  get_style_context()->add_class("app-bar");
  set_size_request(-1, kHeight);

  // The logo leads only on the start page. If the asset is missing or cannot load, logo() gives
  // null and nothing is packed.
  if (isStartPage_) {
    if (Gtk::Image* image = logo()) pack_start(*image, Gtk::PACK_SHRINK);
  }
  back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.set_tooltip_text("Zurück");
  back_.get_accessible()->set_name("Zurück");
  back_.set_valign(Gtk::ALIGN_CENTER);
  // The arrow stays hidden through show_all until setBackVisible shows it.
  back_.set_no_show_all(true);
  // The bar does not navigate itself; it only emits signalBack_ for the page to handle.
  back_.signal_clicked().connect([this] { signalBack_.emit(); });
  pack_start(back_, Gtk::PACK_SHRINK);

  title_.get_style_context()->add_class("app-bar-title");
  title_.set_halign(Gtk::ALIGN_START);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_text(title);
  pack_start(title_, Gtk::PACK_EXPAND_WIDGET);

  actions_.set_valign(Gtk::ALIGN_CENTER);
  pack_end(actions_, Gtk::PACK_SHRINK);
  show_all();
}

void MyAppBar::setTitle(const std::string& title) {
  if (title_.get_text() != title) title_.set_text(title);
}

void MyAppBar::setTitleWidget(Gtk::Widget& widget) {
  title_.hide();
  // The title is kept hidden even through a later show_all.
  title_.set_no_show_all(true);
  widget.set_halign(Gtk::ALIGN_START);
  pack_start(widget, Gtk::PACK_EXPAND_WIDGET);
  // The position counts the children packed before it: logo, back arrow and hidden title on the
  // start page, or back arrow and title elsewhere. The widget thus takes the title's place before
  // the actions.
  reorder_child(widget, isStartPage_ ? 3 : 2);
  widget.show();
}

void MyAppBar::addAction(Gtk::Widget& action) {
  // Actions pack from the start of their own box, so they appear left to right in call order.
  actions_.pack_start(action, Gtk::PACK_SHRINK);
  action.show();
}

Gtk::Image* MyAppBar::logo() {
  const std::string path = assetPath("images/logo_app.png");
  // An empty asset path means no logo and no load attempt.
  if (path.empty()) return nullptr;
  try {
    // Scaled to fit the bar with a small margin.
    auto pixbuf = Gdk::Pixbuf::create_from_file(path, -1, kHeight - 16, true);
    auto* image = Gtk::make_managed<Gtk::Image>(pixbuf);
    image->get_style_context()->add_class("app-logo");
    image->get_accessible()->set_name("Zelvor Vote");
    return image;
  } catch (const Glib::Error& e) {
    // A load failure is logged and returns null, so the caller packs no logo.
    Log::w("MyAppBar", "cannot load the logo: " + std::string(e.what()));
    return nullptr;
  }
}

void MyAppBar::setBackVisible(bool visible) {
  // The start page never shows the arrow: its leading slot holds the logo.
  const bool show = visible && !isStartPage_;
  if (show)
    back_.show();
  else
    back_.hide();
}

}  // namespace zelvor
