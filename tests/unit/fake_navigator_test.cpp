#include <gtest/gtest.h>

#include "async/async.h"
#include "controller/controller.h"
#include "controller/controller_registry.h"
#include "platform/testing/fake_platform.h"

namespace zelvor {
namespace {

struct RouteBoundController : Controller {
  RouteBoundController() : Controller("RouteBoundController") {}
};

Task<RouteResult> pushAndWait(Navigator& nav, Route r) {
  co_return co_await nav.push(std::move(r));
}

TEST(FakeNavigator, PushAwaitsPopResultAndReleasesRouteControllers) {
  ControllerRegistry::instance().clear();
  fakes::FakePlatform platform;
  auto& nav = *platform.navigator;
  nav.replaceAll(Route("IndexPage"));

  auto waiting = nav.push(Route("CreateWalletPage", std::string("arg")));
  const int id = nav.currentRouteId();
  ASSERT_NE(nav.stack.back().route.argsAs<std::string>(), nullptr);
  ControllerRegistry::instance().put(std::make_shared<RouteBoundController>(), id);
  EXPECT_TRUE(nav.canPop());

  nav.pop(RouteResult::of(true));
  EXPECT_EQ(ControllerRegistry::instance().find<RouteBoundController>(), nullptr);
  EXPECT_EQ(runSync(std::move(waiting)).as<bool>(), std::optional<bool>(true));
  EXPECT_EQ(nav.top(), "IndexPage");
  nav.pop();  // the only page stays
  EXPECT_EQ(nav.depth(), 1);
  ControllerRegistry::instance().clear();
}

TEST(FakeNavigator, RemovedRouteGivesEmptyResult) {
  fakes::FakePlatform platform;
  auto& nav = *platform.navigator;
  nav.replaceAll(Route("IndexPage"));
  auto task = pushAndWait(nav, Route("A"));
  task.start();
  const int id = nav.currentRouteId();
  auto covering = nav.push(Route("B"));
  covering.start();
  nav.removeRoute(id);
  EXPECT_EQ(nav.top(), "B");
  EXPECT_EQ(nav.depth(), 2);
  // The task is already running: wait for it rather than starting it again.
  for (int i = 0; i < 1000 && !task.done(); ++i) detail::iterateMainContext(false);
  ASSERT_TRUE(task.done());
  EXPECT_TRUE(task.result().empty());
}

}  // namespace
}  // namespace zelvor
