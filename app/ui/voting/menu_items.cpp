// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/menu_items.h"

#include <memory>

#include "controller/controller.h"
#include "controller/main_controller.h"

namespace zelvor {

std::vector<MenuEntry> VotingMenu::popupMenuItems() {
  const auto main = MainController::to();
  // Without a main controller the check line shows unticked.
  return {MenuEntry{MenuItems::slowMachine, kSlowMachine, main && main->slowMachine, 48}};
}

Task<void> VotingMenu::onChecked(MenuItems entry, bool checked, Controller& caller) {
  if (entry != MenuItems::slowMachine) co_return;
  // The caller outlives this flow only through its owner: keep it.
  auto keep = caller.shared_from_this();
  if (auto main = MainController::to()) {
    Task<void> store = main->setSlowMachine(checked);
    // The setting is awaited before the redraw, so the screen reads the stored value.
    co_await std::move(store);
  }
  // Redraws even when no main controller was there to store anything.
  keep->updateMe();
}

void VotingMenu::handleMenuClick(MenuItems) {}

}  // namespace zelvor
