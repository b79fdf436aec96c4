#pragma once
// A seam between the profile screens and the home screen: a page that changed the current
// profile asks the home screen to redraw without knowing its controller. The home screen
// installs the handler when its controller comes up and removes it when it goes.
#include <functional>

namespace zelvor {

// Runs the installed handler; does nothing while none is installed.
void requestHomeRefresh();
// Installs handler (an empty function removes it).
void setHomeRefreshHandler(std::function<void()> handler);

}  // namespace zelvor
