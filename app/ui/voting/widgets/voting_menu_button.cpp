// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/voting_menu_button.h"

#include "controller/controller.h"
#include "ui/voting/menu_items.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

// The controller is kept as a weak_ptr, so this button does not keep the page's controller alive.
VotingMenuButton::VotingMenuButton(std::shared_ptr<Controller> controller) : controller_(controller) {
  button_ = iconButton("open-menu-symbolic", "Menü");
  button_->signal_clicked().connect([this] { open(); });
  pack_start(*button_, Gtk::PACK_SHRINK);
  show_all();
}

Gtk::Menu& VotingMenuButton::open() {
  // A fresh menu is built on every open. Replacing menu_ destroys the previous menu, and the check
  // states are read anew from popupMenuItems.
  menu_ = std::make_unique<Gtk::Menu>();
  menu_->get_accessible()->set_name("Menü");
  for (const auto& entry : VotingMenu::popupMenuItems()) {
    auto* check = Gtk::make_managed<Gtk::CheckMenuItem>(entry.label);
    check->set_active(entry.checked);
    check->set_size_request(-1, entry.height);
    const MenuItems value = entry.value;
    std::weak_ptr<Controller> weak = controller_;
    // The handler holds only a weak reference and does nothing once the controller is gone. The
    // flow it starts is owned by the controller.
    check->signal_toggled().connect([weak, check, value] {
      if (auto c = weak.lock()) c->spawnOwned(VotingMenu::onChecked(value, check->get_active(), *c));
    });
    check->signal_activate().connect([value] { VotingMenu::handleMenuClick(value); });
    menu_->append(*check);
  }
  menu_->show_all();
  // Attached to the holder, not the button: GTK leaves a menu attached to a plain button out of
  // the accessibility tree.
  menu_->attach_to_widget(*this);
  // Places the menu below the button with their right edges aligned: the button's south-east
  // corner meets the menu's north-east corner.
  menu_->popup_at_widget(button_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
  return *menu_;
}

}  // namespace zelvor
