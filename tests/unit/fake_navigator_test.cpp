// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "async/async.h"
#include "controller/controller.h"
#include "controller/controller_registry.h"
#include "fake_platform.h"

namespace zelvor {
namespace {

// A controller with no state of its own; the tests register it under a route id and then check
// whether the registry still finds it after that route closes.
struct RouteBoundController : Controller {
  RouteBoundController() : Controller("RouteBoundController") {}
};

// Route descriptors: each gives the page name that top() reports, the argument type push takes and
// the result type a pop hands back; PlainRoute and OtherRoute differ only in their names "A" and
// "B".
struct HomeRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "IndexPage";
};
struct TextRoute {
  using Arg = std::string;
  using Result = bool;
  static constexpr const char* name = "CreateWalletPage";
};
struct PlainRoute {
  using Arg = NoArg;
  using Result = int;
  static constexpr const char* name = "A";
};
struct OtherRoute {
  using Arg = NoArg;
  using Result = int;
  static constexpr const char* name = "B";
};

// A coroutine around the push, so the test holds a task it starts itself and reads the new route's
// id only after start() has run the push.
Task<std::optional<int>> pushAndWait(Navigator& nav) {
  co_return co_await nav.push<PlainRoute>();
}

TEST(FakeNavigator, PushAwaitsPopResultAndReleasesRouteControllers) {
  // The registry is a singleton shared by all tests, so it is emptied first and the find below
  // sees only this test's controller.
  ControllerRegistry::instance().clear();
  fakes::FakePlatform platform;
  auto& nav = *platform.navigator;
  nav.replaceAll<HomeRoute>();

  auto waiting = nav.push<TextRoute>(std::string("arg"));
  // The id of the TextRoute page just pushed; the controller put under it must vanish when that
  // page is popped.
  const int id = nav.currentRouteId();
  ASSERT_NE(nav.topArg<TextRoute>(), nullptr);
  EXPECT_EQ(*nav.topArg<TextRoute>(), "arg");
  ControllerRegistry::instance().put(std::make_shared<RouteBoundController>(), id);
  EXPECT_TRUE(nav.canPop());

  // A pop whose route type matches the top page both drops the controllers under that page's id
  // and completes the waiting push with true.
  nav.pop<TextRoute>(true);
  EXPECT_EQ(ControllerRegistry::instance().find<RouteBoundController>(), nullptr);
  EXPECT_EQ(runSync(std::move(waiting)), std::optional<bool>(true));
  EXPECT_EQ(nav.top(), "IndexPage");
  nav.pop();  // the only page stays
  EXPECT_EQ(nav.depth(), 1);
  ControllerRegistry::instance().clear();
}

TEST(FakeNavigator, RemovedRouteGivesEmptyResult) {
  fakes::FakePlatform platform;
  auto& nav = *platform.navigator;
  nav.replaceAll<HomeRoute>();
  auto task = pushAndWait(nav);
  task.start();
  const int id = nav.currentRouteId();
  nav.push<OtherRoute>().start();
  // Removing the route under "B" completes its waiting push with an empty optional, while "B"
  // stays on top over home, giving depth 2.
  nav.removeRoute(id);
  EXPECT_EQ(nav.top(), "B");
  EXPECT_EQ(nav.depth(), 2);
  EXPECT_FALSE(runSync(std::move(task)));
}

// A result of another route than the one on top closes it without a result.
TEST(FakeNavigator, AResultOfAnotherRouteClosesWithoutOne) {
  fakes::FakePlatform platform;
  auto& nav = *platform.navigator;
  nav.replaceAll<HomeRoute>();
  auto waiting = nav.push<PlainRoute>();
  // The page closes and the 7 is dropped, so depth is back to 1 and the push yields an empty
  // optional.
  nav.pop<OtherRoute>(7);
  EXPECT_EQ(nav.depth(), 1);
  EXPECT_FALSE(runSync(std::move(waiting)));
}

// Going home pops every page above the home route and keeps the home route's controllers.
TEST(FakeNavigator, PopToKeepsTheRouteAndItsControllers) {
  ControllerRegistry::instance().clear();
  fakes::FakePlatform platform;
  auto& nav = *platform.navigator;
  nav.replaceAll<HomeRoute>();
  const int home = nav.currentRouteId();
  auto homeController = ControllerRegistry::instance().put(std::make_shared<RouteBoundController>(), home);
  auto first = nav.push<PlainRoute>();
  auto second = nav.push<OtherRoute>();
  // findRoute maps a page name to its route id, and gives 0 when no page has that name.
  EXPECT_EQ(nav.findRoute("IndexPage"), home);
  EXPECT_EQ(nav.findRoute("Missing"), 0);

  // True because HomeRoute is on the stack; both pages above close without results, and the
  // controller under the home id stays.
  EXPECT_TRUE(nav.popTo<HomeRoute>());
  EXPECT_EQ(nav.depth(), 1);
  EXPECT_EQ(nav.currentRouteId(), home);
  EXPECT_EQ(ControllerRegistry::instance().find<RouteBoundController>(), homeController);
  EXPECT_FALSE(runSync(std::move(first)));
  EXPECT_FALSE(runSync(std::move(second)));

  nav.popToRoute(12345);  // not on the stack: nothing happens
  EXPECT_EQ(nav.depth(), 1);
  nav.replaceAll<PlainRoute>();
  // After replaceAll only "A" is left, so popTo finds no HomeRoute, returns false and leaves the
  // stack as it is.
  EXPECT_FALSE(nav.popTo<HomeRoute>());
  EXPECT_EQ(nav.top(), "A");
  // Emptied again so the home controller does not carry over into later tests.
  ControllerRegistry::instance().clear();
}

}  // namespace
}  // namespace zelvor
