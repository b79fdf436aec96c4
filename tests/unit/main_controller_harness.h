// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starts the application controller on a test data folder and releases its stores again, for
// tests of the current profile and the screens built on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "platform/platform.h"

namespace zelvor::test {

// A registered MainController after its start-up in dataDir (no window service).
inline std::shared_ptr<MainController> startMainController(const std::string& dataDir) {
  ControllerRegistry::instance().clear();
  Platform::instance().window = nullptr;
  setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
  auto mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
  runSync(mc->initController());
  return mc;
}

// Closes the controller's stores (so the next test can open them) and forgets it.
inline void stopMainController(const std::shared_ptr<MainController>& mc) {
  // A set-up that failed before starting the controller still clears the registry.
  if (mc)
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
  ControllerRegistry::instance().clear();
  unsetenv("ZELVOR_DATA_DIR");
}

}  // namespace zelvor::test
