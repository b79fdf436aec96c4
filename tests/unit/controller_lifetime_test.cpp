// SPDX-License-Identifier: GPL-3.0-or-later
// Controllers: listener dispatch while listeners change, and the flows a controller owns.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "async/async.h"
#include "controller/controller.h"
#include "controller/controller_registry.h"
#include "virtual_clock.h"

namespace zelvor {
namespace {

struct PageController : Controller {
  PageController() : Controller("PageController") {}
  int value = 0;
  // A flow that uses the controller after an await without holding it.
  Task<void> loadLater(unsigned ms, bool* after) {
    co_await delay(ms);
    *after = true;
    value = 42;
    updateMe();
  }
};

TEST(ControllerDispatchTest, ListenerRemovedDuringDispatchIsNotCalled) {
  PageController c;
  std::vector<int> calls;
  int second = 0;
  c.addListener([&] {
    calls.push_back(1);
    c.removeListener(second);
  });
  second = c.addListener([&] { calls.push_back(2); });
  c.updateMe();
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST(ControllerDispatchTest, ListenerAddedDuringDispatchIsCalledFromTheNextOne) {
  PageController c;
  std::vector<int> calls;
  bool added = false;
  c.addListener([&] {
    calls.push_back(1);
    if (!added) {
      added = true;
      c.addListener([&] { calls.push_back(2); });
    }
  });
  c.updateMe();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  c.updateMe();
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
}

TEST(ControllerDispatchTest, ListenerRemovingItselfWhileRunningIsSafe) {
  PageController c;
  int calls = 0;
  int id = 0;
  int captured = 7;  // the listener reads its captures after removing itself
  id = c.addListener([&, captured] {
    c.removeListener(id);
    calls += captured;
  });
  c.updateMe();
  c.updateMe();
  EXPECT_EQ(calls, 7);
}

TEST(ControllerOwnedFlowTest, DestroyedControllerEndsItsFlowsWithoutTouchingIt) {
  test::VirtualClock clock;
  bool after = false;
  {
    auto c = std::make_shared<PageController>();
    c->spawnOwned(c->loadLater(100, &after));
  }
  clock.advance(100);  // under ASan, touching the freed controller here would be reported
  EXPECT_FALSE(after);
}

TEST(ControllerOwnedFlowTest, ReleasingTheRouteCancelsItsControllersFlows) {
  test::VirtualClock clock;
  ControllerRegistry reg;
  auto kept = reg.put(std::make_shared<PageController>(), 3);  // a page still holds it
  bool after = false;
  spawn(kept, kept->loadLater(100, &after));  // the owner as shared_ptr: bound, not kept alive
  reg.releaseRoute(3);
  EXPECT_TRUE(kept->ownedFlowsCancelled());
  clock.advance(100);
  EXPECT_FALSE(after);
  EXPECT_EQ(kept->value, 0);
}

TEST(ControllerOwnedFlowTest, LiveControllerFinishesItsFlows) {
  test::VirtualClock clock;
  auto c = std::make_shared<PageController>();
  int updates = 0;
  c->addListener([&] { ++updates; });
  bool after = false;
  spawn(*c, c->loadLater(100, &after));
  clock.advance(100);
  EXPECT_TRUE(after);
  EXPECT_EQ(c->value, 42);
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace zelvor
