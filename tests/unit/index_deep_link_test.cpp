// SPDX-License-Identifier: GPL-3.0-or-later
// The home and deep links: a link fills the short-code field (never submitting it) and brings
// the window to the front; a link that arrived before the home was ready is taken over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "listener/uni_link_listener.h"
#include "main_loop_pump.h"
#include "objects/storage/app_box.h"
#include "objects/storage/uni_link_file.h"
#include "test_support.h"
#include "ui/home/index_controller.h"
#include "ui/home/shortcode_controller.h"
#include "ui/routes.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using test::pumpUntil;

class IndexDeepLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ControllerRegistry::instance().clear();
    // The link files written below go to this same dataDir, so the test's handOver and
    // writeAtomically paths match the data directory set here; the final 1 overwrites any value
    // left over from before.
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    Platform::instance().window = window;
  }
  // Kept apart from SetUp so a test can leave a link on disk before the controllers exist.
  void start() {
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    ASSERT_TRUE(mc->uniLinkListener);
    nav->replaceAll<IndexRoute>();
    // The IndexController is registered under the route id of the home route that replaceAll just
    // made current.
    ic = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
    ic->homeRouteId = nav->currentRouteId();
    // 60 * 60 * 1000 ms is one hour, far longer than any test runs.
    ic->restoreWindowDelayMs = 60 * 60 * 1000;  // the start-up's own restore stays out of the counts
    // Each notification bumps updates; tests compare it before and after a link to see whether the
    // home was notified.
    ic->addListener([this] { ++updates; });
  }
  void TearDown() override {
    // ic is released first. Both data boxes are closed before the registry is cleared, and a
    // missing appBox becomes nullptr, which the loop skips.
    ic.reset();
    if (mc)
      for (auto& box : {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr})
        if (box) box->close();
    ControllerRegistry::instance().clear();
    Platform::instance().window = nullptr;
    unsetenv("ZELVOR_DATA_DIR");
  }
  std::string field() const { return ic->shortCodeController->shortCodeTextController->text(); }

  test::TempDir tmp;
  fs::path dataDir = tmp.path() / "data";
  std::shared_ptr<fakes::FakeWindowService> window = std::make_shared<fakes::FakeWindowService>();
  fakes::FakePlatform platform;
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<IndexController> ic;
  int updates = 0;
};

TEST_F(IndexDeepLinkTest, AHandedOverLinkFillsTheFieldAndRaisesTheWindowWithoutSubmitting) {
  start();
  runSync(ic->initController());
  EXPECT_EQ(field(), "");
  EXPECT_EQ(window->focuses, 0);
  const int updatesBefore = updates;
  const size_t pushedBefore = nav->pushed.size();

  // The main controller's listener is already running, so the link is delivered to it rather than
  // left waiting on disk.
  ASSERT_EQ(UniLinkFile::handOver({"zelvor-vote://join?c=ABC@server/event"}, dataDir.string()),
            UniLinkFile::HandOver::delivered);
  // Delivery is asynchronous, so the main loop is pumped until the field shows the code from the
  // link's c parameter, taken as it stands.
  ASSERT_TRUE(pumpUntil([&] { return field() == "ABC@server/event"; }));
  EXPECT_EQ(window->restores, 1);
  EXPECT_EQ(window->shows, 1);
  EXPECT_EQ(window->focuses, 1);
  EXPECT_GT(updates, updatesBefore);
  // Not submitted: no page was opened and nothing waits.
  EXPECT_EQ(nav->pushed.size(), pushedBefore);
  EXPECT_FALSE(ic->serverResponse.waiting);

  // The next link replaces the text the participant may have typed.
  ic->shortCodeController->shortCodeTextController->setText("typed");
  // %2F is percent-decoded to a slash, so c=srv%2Fev becomes srv/ev and overwrites "typed"; the
  // focus count goes from 1 to 2.
  UniLinkFile::handOver({"zelvor-vote://join?c=srv%2Fev"}, dataDir.string());
  ASSERT_TRUE(pumpUntil([&] { return field() == "srv/ev"; }));
  EXPECT_EQ(window->focuses, 2);
}

TEST_F(IndexDeepLinkTest, ALinkWaitingAtStartUpShowsUpOnceTheHomeIsReady) {
  fs::create_directories(dataDir);
  ASSERT_TRUE(UniLinkFile::writeAtomically(dataDir.string(), "zelvor-vote://join?c=ABC@server/event"));
  start();
  // The waiting link is not applied until the home controller has been initialised.
  EXPECT_EQ(field(), "");
  runSync(ic->initController());
  EXPECT_EQ(field(), "ABC@server/event");
  EXPECT_TRUE(nav->pushed.empty());
}

TEST_F(IndexDeepLinkTest, ALinkWithoutAShortCodeChangesNothing) {
  start();
  runSync(ic->initController());
  ic->shortCodeController->shortCodeTextController->setText("typed");
  const int updatesBefore = updates;
  // An empty short code must leave typed text, window focus and listener counts untouched.
  mc->uniLinkListener->onChange(UrlParams{""});
  EXPECT_EQ(field(), "typed");
  EXPECT_EQ(window->focuses, 0);
  EXPECT_EQ(updates, updatesBefore);
}

TEST_F(IndexDeepLinkTest, ANewHomeControllerTakesTheCallbackOverFromTheOldOne) {
  start();
  runSync(ic->initController());
  // The home page goes (its route released) while something still holds its controller.
  auto old = ic;
  int oldUpdates = 0;
  old->addListener([&] { ++oldUpdates; });
  nav->replaceAll<IndexRoute>();
  ic = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
  ASSERT_NE(ic, old);
  ic->restoreWindowDelayMs = 60 * 60 * 1000;
  runSync(ic->initController());

  // onChange is called directly, so the field is checked with no pumping. oldUpdates staying at 0
  // shows that only the new controller receives the link.
  mc->uniLinkListener->onChange(UrlParams{"srv/ev"});
  EXPECT_EQ(field(), "srv/ev");
  EXPECT_EQ(oldUpdates, 0);
  EXPECT_EQ(window->focuses, 1);
}

}  // namespace
}  // namespace zelvor
