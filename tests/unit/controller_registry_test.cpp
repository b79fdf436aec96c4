// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/controller_registry.h"

#include <gtest/gtest.h>

#include "controller/controller.h"

namespace zelvor {
namespace {

// Two distinct controller types, so the test can tell find<AController> from find<BController>.
struct AController : Controller {
  AController() : Controller("AController") {}
};
struct BController : Controller {
  BController() : Controller("BController") {}
};

TEST(ControllerRegistryTest, PutReturnsTheRegisteredInstance) {
  ControllerRegistry reg;
  // Without a route argument the controller stays across route releases.
  auto first = reg.put(std::make_shared<AController>());
  // A second put of the same type hands back the instance already registered, not the new one.
  auto second = reg.put(std::make_shared<AController>());
  EXPECT_EQ(first, second);
  EXPECT_EQ(reg.find<AController>(), first);
  EXPECT_EQ(reg.find<BController>(), nullptr);
}

TEST(ControllerRegistryTest, ReleasingARouteKeepsPermanentControllers) {
  ControllerRegistry reg;
  reg.put(std::make_shared<AController>());
  // Registered under route 7, so releaseRoute(7) removes it.
  reg.put(std::make_shared<BController>(), 7);
  reg.releaseRoute(7);
  EXPECT_NE(reg.find<AController>(), nullptr);
  EXPECT_EQ(reg.find<BController>(), nullptr);
}

TEST(ControllerTest, UpdateMeCallsEveryListenerEvenWhenOneRemovesItself) {
  AController c;
  int calls = 0;
  int id = 0;
  // id is assigned only after addListener returns, but the lambda captures it by reference and
  // reads it when called, so it removes the right listener.
  id = c.addListener([&] {
    ++calls;
    c.removeListener(id);
  });
  c.addListener([&] { ++calls; });
  c.updateMe();
  c.updateMe();
  // Two calls on the first update and one on the second: the self-removing listener ran once, and
  // the other listener was still called that first time.
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace zelvor
