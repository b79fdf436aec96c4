// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's entry point, started by the engine view once it is first mapped.
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace zelvor {

// Sets up the toolkit bindings, the window service, the key-value store and MainController,
// runs its start-up and then mounts the root view into engineView. The entry arguments are
// the launcher's arguments without the program name; the application does not use them
// (deep links arrive through the hand-over file).
void main(std::vector<std::string> entryArguments, GtkWidget* engineView);

}  // namespace zelvor
