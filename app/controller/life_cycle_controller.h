// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Observes the application's life cycle and logs every change; takes no other action.
// MainController registers it permanently; the GTK client reports state changes to it.
#include <string>

#include "controller/controller.h"

namespace zelvor {

enum class AppLifecycleState { resumed, inactive, paused, detached };

// "AppLifecycleState.resumed" and so on.
std::string toString(AppLifecycleState state);

class LifeCycleController : public Controller {
 public:
  LifeCycleController() : Controller("LifeCycleController") {}

  // Logs "didChangeAppLifecycleState: " + state at debug level while observing.
  void didChangeAppLifecycleState(AppLifecycleState state);
  // Ends the observation: later changes are not reported.
  void onClose() { observing_ = false; }
  bool observing() const { return observing_; }

 private:
  bool observing_ = true;
};

}  // namespace zelvor
