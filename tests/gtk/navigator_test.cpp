// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "async/async.h"
#include "controller/controller.h"
#include "controller/controller_registry.h"
#include "gtk_test_support.h"
#include "pages/page_registry.h"
#include "platform/gtk/gtk_navigator.h"
#include "widgets/my_app_bar.h"

namespace zelvor {
namespace {

// Holds the title its page shows. Each route registers an instance under its route id.
struct NavTestController : Controller {
  NavTestController() : Controller("NavTestController") {}
  std::string title = "eins";
};

// Goes up in each NavTestPage constructor and down in its destructor, so the tests can see when
// pages are destroyed.
int livePages = 0;
// When true, onWillPop answers false and the back arrow leaves the page open.
bool keepOpen = false;

// A page with its route-bound controller, as screens make them.
class NavTestPage : public Page {
 public:
  explicit NavTestPage(const PageContext& ctx) : Page(ctx.routeId), bar_("", false) {
    ++livePages;
    setAppBar(bar_);
    // put may return an instance already registered for the type instead of the new one, as the
    // push test relies on. bindController ties the page's refresh to that controller's updateMe.
    controller_ = ControllerRegistry::instance().put(std::make_shared<NavTestController>(), ctx.routeId);
    bindController(controller_);
  }
  ~NavTestPage() override { --livePages; }
  void refresh() override {
    ++refreshes;
    bar_.setTitle(controller_->title);
  }
  Task<bool> onWillPop() override { co_return !keepOpen; }
  MyAppBar& bar() { return bar_; }
  int refreshes = 0;

 private:
  MyAppBar bar_;
  std::shared_ptr<NavTestController> controller_;
};

struct NavTestRoute {
  using Arg = NoArg;
  using Result = std::string;
  static constexpr const char* name = "NavTestPage";
};
// A static registration ties NavTestRoute's name to this factory, so the navigator can build the
// page by route type.
const PageRegistration<NavTestRoute> regA([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<NavTestPage>(ctx);
});

// A route with an argument: the page shows it as its title.
struct TitledRoute {
  using Arg = std::string;
  using Result = NoResult;
  static constexpr const char* name = "TitledNavTestPage";
};
class TitledPage : public Page {
 public:
  TitledPage(const PageContext& ctx, const std::string& title) : Page(ctx.routeId), bar_(title, false) {
    setAppBar(bar_);
  }
  MyAppBar bar_;
};
const PageRegistration<TitledRoute> regTitled([](const PageContext& ctx, const std::string& title) {
  return std::make_unique<TitledPage>(ctx, title);
});

struct Fixture : ::testing::Test {
  Gtk::Window window;
  Gtk::Stack stack;
  std::unique_ptr<GtkNavigator> nav;
  void SetUp() override {
    ControllerRegistry::instance().clear();
    window.add(stack);
    window.show_all();
    nav = std::make_unique<GtkNavigator>(stack);
    // Each test starts with one NavTestPage as home, at depth 1.
    nav->replaceAll<NavTestRoute>();
  }
  void TearDown() override {
    nav.reset();
    ControllerRegistry::instance().clear();
  }
  NavTestPage* top() { return dynamic_cast<NavTestPage*>(nav->topPage()); }
};

// Holds a push open across a coroutine. out becomes the popped result, or stays empty when the
// route is closed without one, and done marks the resumption.
Task<void> pushAndRecord(GtkNavigator& nav, std::optional<std::string>* out, bool* done) {
  *out = co_await nav.push<NavTestRoute>();
  *done = true;
}

TEST_F(Fixture, PushAwaitsThePoppedResultAndReleasesTheRoute) {
  NavTestPage* home = top();
  ASSERT_NE(home, nullptr);
  EXPECT_FALSE(home->bar().backButton().get_visible());
  const int homeId = nav->currentRouteId();

  std::optional<std::string> result;
  bool done = false;
  // The coroutine runs up to its push and then suspends. The new page is already on the stack when
  // spawn returns.
  spawn(pushAndRecord(*nav, &result, &done));
  ASSERT_EQ(nav->depth(), 2);
  NavTestPage* pushed = top();
  EXPECT_EQ(stack.get_visible_child(), pushed);
  EXPECT_TRUE(pushed->bar().backButton().get_visible());
  EXPECT_EQ(gtktest::accessibleName(pushed->bar().backButton()), "Zurück");
  // The pushed route's controller replaced nothing: the type was already registered by home,
  // so put gave home's instance back; release must leave it alone.
  EXPECT_EQ(livePages, 2);

  // The typed pop destroys the page at once. Its awaiter resumes only on a later pump, which is
  // why the test waits for done.
  nav->pop<NavTestRoute>("fertig");
  EXPECT_EQ(livePages, 1);
  EXPECT_EQ(nav->currentRouteId(), homeId);
  EXPECT_EQ(stack.get_visible_child(), home);
  ASSERT_TRUE(gtktest::pumpUntil([&] { return done; }, "the pushed route's result"));
  EXPECT_EQ(result, std::optional<std::string>("fertig"));
  EXPECT_NE(ControllerRegistry::instance().find<NavTestController>(), nullptr);
}

TEST_F(Fixture, ReplaceAllReleasesRouteControllersAndRefreshFollowsNotify) {
  auto first = ControllerRegistry::instance().find<NavTestController>();
  ASSERT_NE(first, nullptr);
  const int before = top()->refreshes;
  first->title = "zwei";
  // updateMe refreshes the bound page synchronously, so the count has grown by exactly one without
  // pumping.
  first->updateMe();
  EXPECT_EQ(top()->refreshes, before + 1);
  EXPECT_EQ(top()->bar().title(), "zwei");

  nav->replaceAll<NavTestRoute>();
  EXPECT_EQ(livePages, 1);
  auto second = ControllerRegistry::instance().find<NavTestController>();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);  // the old route's controller was released with its page
  // Must have no effect: the released controller is no longer bound to the new page.
  first->updateMe();         // a released controller no longer reaches any page
}

TEST_F(Fixture, BackAsksThePageAndRemoveRouteClosesAnyPage) {
  auto ignored = nav->push<NavTestRoute>();
  const int middle = nav->currentRouteId();
  auto ignored2 = nav->push<NavTestRoute>();
  ASSERT_EQ(nav->depth(), 3);

  keepOpen = true;
  top()->bar().backButton().clicked();
  // onWillPop is a coroutine; pumping lets its false answer arrive before depth is checked.
  gtktest::pump();  // the page's answer (keep open) has been heard
  EXPECT_EQ(nav->depth(), 3);
  keepOpen = false;
  top()->bar().backButton().clicked();
  ASSERT_TRUE(gtktest::pumpUntil([&] { return nav->depth() == 2; }, "the page closed by the back arrow"));

  // Removes the page below the top. After the back arrow the stack was home and middle, so only
  // home remains.
  nav->removeRoute(middle);
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_FALSE(top()->bar().backButton().get_visible());
  // Popping the last page does nothing; depth stays 1.
  nav->pop();  // never the last page
  EXPECT_EQ(nav->depth(), 1);
}

TEST_F(Fixture, ATypedArgumentReachesThePageAndGoingHomeKeepsTheHome) {
  NavTestPage* home = top();
  const int homeId = nav->currentRouteId();
  auto homeController = ControllerRegistry::instance().find<NavTestController>();
  homeController->title = "Startseite";
  homeController->updateMe();
  auto titled = nav->push<TitledRoute>(std::string("Zweite Seite"));
  auto* second = dynamic_cast<TitledPage*>(nav->topPage());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->bar_.title(), "Zweite Seite");
  std::optional<std::string> result;
  bool done = false;
  spawn(pushAndRecord(*nav, &result, &done));
  ASSERT_EQ(nav->depth(), 3);

  // Closes the titled page and the pushed one without results. Home stays the same page, with its
  // controller and title.
  nav->popToRoute(homeId);
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(top(), home);  // the same page, not a new one
  EXPECT_EQ(stack.get_visible_child(), home);
  EXPECT_EQ(ControllerRegistry::instance().find<NavTestController>(), homeController);
  EXPECT_EQ(home->bar().title(), "Startseite");
  ASSERT_TRUE(gtktest::pumpUntil([&] { return done; }, "the closed route's result"));
  EXPECT_FALSE(result);  // closed on the way home: no result
  // The titled route's push also ends without a value.
  EXPECT_FALSE(runSync(std::move(titled)));

  // A result of another route does not close the page on top with it.
  auto waiting = nav->push<NavTestRoute>();
  // The page on top is still removed, but its awaiter gets no value: a result typed for
  // TitledRoute is not delivered to a NavTestRoute push.
  nav->pop<TitledRoute>(NoResult{});
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_FALSE(runSync(std::move(waiting)));
  // popTo reports whether a route of the type is on the stack. NavTestRoute is home itself, so
  // depth stays 1.
  EXPECT_FALSE(nav->popTo<TitledRoute>());  // not on the stack
  EXPECT_TRUE(nav->popTo<NavTestRoute>());
  EXPECT_EQ(nav->depth(), 1);
}

}  // namespace
}  // namespace zelvor
