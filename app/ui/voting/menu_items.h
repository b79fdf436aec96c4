// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The app-bar menu that the ballot and the results share: one check line,
// "Vereinfachte Darstellung (schneller)", that stores the simplified display and has the calling
// screen redraw with or without it at once.
#include <string>
#include <vector>

#include "async/task.h"

namespace zelvor {

class Controller;

enum class MenuItems { slowMachine };

struct MenuEntry {
  MenuItems value = MenuItems::slowMachine;
  std::string label;
  bool checked = false;
  int height = 48;
};

class VotingMenu {
 public:
  static constexpr const char* kSlowMachine = "Vereinfachte Darstellung (schneller)";

  // The menu's entries, the check line ticked while the simplified display is on.
  static std::vector<MenuEntry> popupMenuItems();
  // The check line changed: the setting is stored, then the calling screen redraws.
  static Task<void> onChecked(MenuItems entry, bool checked, Controller& caller);
  // A plain click does nothing: the check line does the work.
  static void handleMenuClick(MenuItems entry);
};

}  // namespace zelvor
