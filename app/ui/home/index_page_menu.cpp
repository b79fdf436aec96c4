// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/index_page_menu.h"

#include <algorithm>

#include "widgets/my_app_bar.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {
using Item = IndexController::MenuItem;
}  // namespace

IndexPageMenu::IndexPageMenu(std::shared_ptr<IndexController> controller)
    : controller_(std::move(controller)) {
  // The button sits inside overlay_, and the red dot is laid over its top-left corner.
  button_ = iconButton("open-menu-symbolic", "Menü");
  button_->signal_clicked().connect([this] { open(); });
  overlay_.add(*button_);
  redDot_.set_size_request(15, 15);
  redDot_.set_halign(Gtk::ALIGN_START);
  redDot_.set_valign(Gtk::ALIGN_START);
  // Returning true stops any later draw handlers for the dot.
  redDot_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    drawRedDot(cr, redDot_.get_allocated_width(), redDot_.get_allocated_height());
    return true;
  });
  // no_show_all keeps overlay_.show_all from showing the dot; refresh() alone decides its
  // visibility.
  redDot_.set_no_show_all(true);
  overlay_.add_overlay(redDot_);
  // Pass-through lets clicks on the dot reach the menu button below it.
  overlay_.set_overlay_pass_through(redDot_, true);
  overlay_.show_all();
}

void IndexPageMenu::drawRedDot(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) {
  // The circle fills the smaller side and is centred; a 15×15 area gives radius 7.5.
  const double r = std::min(w, h) / 2.0;
  cr->set_source_rgb(0xF0 / 255.0, 0x41 / 255.0, 0x41 / 255.0);
  cr->arc(w / 2.0, h / 2.0, r, 0, 2 * G_PI);
  cr->fill();
}

void IndexPageMenu::refresh() {
  const bool newer = controller_->newVersionAvailable;
  // The dot and the button's accessible description both follow newVersionAvailable, so sighted
  // and assistive users get the same signal.
  redDot_.set_visible(newer);
  // The dot for those who do not see it.
  button_->get_accessible()->set_description(newer ? kNewVersionDescription : "");
}

Gtk::Menu& IndexPageMenu::open() {
  // Each open builds a new menu from the controller's current entries; assigning menu_ destroys
  // the previous menu along with its managed items.
  menu_ = std::make_unique<Gtk::Menu>();
  menu_->get_accessible()->set_name("Menü");
  std::weak_ptr<IndexController> weak = controller_;
  for (const auto& e : controller_->menuEntries()) {
    Gtk::MenuItem* item = nullptr;
    // A checkbox reports its new state through onMenuCheck when toggled; it gets no activate
    // handler (see the check further down).
    if (e.isCheckBox) {
      auto* check = Gtk::make_managed<Gtk::CheckMenuItem>(e.label);
      check->set_active(e.checked);
      const Item value = e.value;
      check->signal_toggled().connect([weak, check, value] {
        if (auto ctl = weak.lock()) ctl->runFlow(ctl->onMenuCheck(value, check->get_active()));
      });
      item = check;
    } else if (e.value == Item::appUpdate) {
      item = Gtk::make_managed<Gtk::MenuItem>();
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
      dot->set_size_request(15, 15);
      dot->set_valign(Gtk::ALIGN_START);
      dot->signal_draw().connect([dot](const Cairo::RefPtr<Cairo::Context>& cr) {
        drawRedDot(cr, dot->get_allocated_width(), dot->get_allocated_height());
        return true;
      });
      dot->set_no_show_all(true);
      dot->set_visible(e.redDot);
      row->pack_start(*dot, Gtk::PACK_SHRINK);
      row->pack_start(*Gtk::make_managed<Gtk::Label>(e.label), Gtk::PACK_SHRINK);
      item->add(*row);
      item->get_accessible()->set_name(e.label);
      item->get_accessible()->set_description(e.redDot ? kNewVersionDescription : "");
    } else {
      item = Gtk::make_managed<Gtk::MenuItem>(e.label);
    }
    // Each item has a minimum height of 48 px; disabled entries are greyed out but still listed.
    item->set_size_request(-1, 48);
    item->set_sensitive(e.enabled);
    if (!e.isCheckBox) {
      const Item value = e.value;
      // Capturing this holds up because the menu lives in menu_, which is owned by this object.
      item->signal_activate().connect([this, value] { _handleMenuClick(value); });
    }
    menu_->append(*item);
  }
  menu_->show_all();
  // Attached to the button's holder rather than the button itself: GTK leaves a menu attached
  // to a plain button out of the accessibility tree (only a GtkMenuButton lists it), so screen
  // readers and other assistive tools could not reach the entries. Attached elsewhere it is a
  // top-level window of the application there; it still opens at the button.
  menu_->attach_to_widget(overlay_);
  // The menu's top-right corner is placed at the button's bottom-right corner, so the menu opens
  // below the button, aligned to its right edge.
  menu_->popup_at_widget(button_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
  return *menu_;
}

void IndexPageMenu::_handleMenuClick(IndexController::MenuItem item) {
  // A local copy of the shared pointer keeps the controller alive for the whole call.
  auto c = controller_;
  switch (item) {
    case Item::exportWallet:
      c->runFlow(c->exportWallet());
      break;
    case Item::deleteWallet:
      c->runFlow(c->deleteWalletDialog());
      break;
    case Item::lockWallet:
      c->runFlow(c->lockWallet());
      break;
    case Item::appUpdate:
      c->goToAppUpdatePage();
      break;
    case Item::about:
      c->runFlow(c->goToAboutPage());
      break;
    // These two values start nothing when activated.
    case Item::multiClient:
    case Item::slowMachine:
      break;
  }
}

}  // namespace zelvor
