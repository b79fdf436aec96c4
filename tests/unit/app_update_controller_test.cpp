// SPDX-License-Identifier: GPL-3.0-or-later
// "App Info" without a screen: the feed read after the first frame and again on request, what
// the tiles show for each kind of feed (a hostile one shows "Unknown"), the data folder shown
// whole, one request at a time, and a reply after the page closed that changes nothing. Then
// the feed of a live sandbox in each of its modes.
#include "ui/app_update/app_update_controller.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "async/async.h"
#include "async/completer.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "main_loop_pump.h"
#include "objects/storage/path_provider.h"
#include "sandbox_process.h"
#include "test_support.h"

namespace zelvor {
namespace {

using test::pumpUntil;

// Lets every ready step of the main loop run (for checking that nothing more happens).
void settle() {
  for (int i = 0; i < 100; ++i) detail::iterateMainContext(false);
}

// Answers each GET when the test releases it, with the reply prepared at that moment.
class GatedFeedClient : public HttpClient {
 public:
  Task<HttpResult> post(std::string, std::string, HttpHeaders) override { co_return HttpResult{}; }
  Task<HttpResult> get(std::string url, HttpHeaders) override {
    ++asked;
    lastUrl = url;
    Completer<HttpResult> gate;
    gates.push_back(gate);
    co_return co_await gate.wait();
  }
  void answer(int status, std::string body) {
    HttpResult r;
    r.statusCode = status;
    r.statusText = "OK";
    r.body = std::move(body);
    gates.front().complete(std::move(r));
    gates.erase(gates.begin());
  }
  void fail() {
    HttpResult r;
    r.failure = HttpFailure::Transport;
    r.statusText = "connection refused";
    gates.front().complete(std::move(r));
    gates.erase(gates.begin());
  }
  int asked = 0;
  std::string lastUrl;
  std::vector<Completer<HttpResult>> gates;
};

class AppUpdateControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELVOR_APP_HOST", "https://zelvor.example/", 1);
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    // The folder the application resolved at start, as its start-up does.
    auto main = std::make_shared<MainController>();
    main->appDataPath = PathProvider().getAppDataPath();
    ControllerRegistry::instance().put(main);
  }
  void TearDown() override {
    ControllerRegistry::instance().clear();
    unsetenv("ZELVOR_APP_HOST");
    unsetenv("ZELVOR_DATA_DIR");
  }
  // Starts the page's first-frame work and waits until the feed request is out.
  void started() {
    controller->spawnOwned(controller->onPostFrameCallback());
    ASSERT_TRUE(pumpUntil([&] { return client->asked == 1; }));
  }

  test::TempDir tmp;
  // A home path with a dot in it must be shown whole.
  std::string dataDir = (tmp.path() / "jo.doe" / ".ZelvorClient").string();
  std::shared_ptr<GatedFeedClient> client = std::make_shared<GatedFeedClient>();
  std::shared_ptr<AppUpdateController> controller = std::make_shared<AppUpdateController>(client);
};

TEST_F(AppUpdateControllerTest, StartsUnknownThenShowsTheInstalledVersionAndTheFolder) {
  EXPECT_EQ(controller->packageInfo.version, "Unknown");
  EXPECT_EQ(controller->packageInfo.packageName, "Unknown");
  EXPECT_EQ(controller->availableRev(), "Unknown");
  EXPECT_EQ(controller->appUrl(), "Unknown");
  started();
  EXPECT_EQ(controller->packageInfo.version, ZELVOR_VERSION);
  EXPECT_EQ(controller->packageInfo.packageName, "zelvor-vote");
  EXPECT_EQ(controller->appDirectory, dataDir);
  EXPECT_TRUE(controller->checking);
  EXPECT_EQ(client->lastUrl, "https://zelvor.example/revision/index.yaml.php?appClient=linux");
  client->answer(200, "App-Revision: 7.1.2r\nApp-Filename: zelvor-vote_7.1.2_amd64.deb\nApp-Dir: /downloads/linux/\n");
  ASSERT_TRUE(pumpUntil([&] { return !controller->checking; }));
  EXPECT_EQ(controller->availableRev(), "7.1.2r");
  EXPECT_EQ(controller->appUrl(), "https://zelvor.example/downloads/linux/zelvor-vote_7.1.2_amd64.deb");
  EXPECT_EQ(controller->failures, 0);
}

TEST_F(AppUpdateControllerTest, WhatTheTilesShowForEachFeed) {
  const struct {
    const char* name;
    int status;  // 0: no reply
    const char* body;
    const char* rev;
    const char* url;
    bool failed;
  } cases[] = {
      {"a good feed", 200, "App-Revision: 2.0.1\nApp-Filename: z.deb\nApp-Dir: /d/\n", "2.0.1",
       "https://zelvor.example/d/z.deb", false},
      {"a revision that is no version", 200, "App-Revision: 2.0.1; rm -rf /\nApp-Filename: z.deb\nApp-Dir: /d/\n",
       "Unknown", "https://zelvor.example/d/z.deb", false},
      {"a folder leaving the host", 200, "App-Revision: 2.0.1\nApp-Filename: z.deb\nApp-Dir: '@evil.example/'\n",
       "2.0.1", "Unknown", false},
      {"a file name climbing up", 200, "App-Revision: 2.0.1\nApp-Filename: ../../z.sh\nApp-Dir: /d/\n", "2.0.1",
       "Unknown", false},
      {"a number instead of a text", 200, "App-Revision: 2.0\n", "Unknown", "Unknown", true},
      {"not YAML", 200, "<html>", "Unknown", "Unknown", true},
      {"status 204", 204, "App-Revision: 2.0.1\n", "Unknown", "Unknown", true},
      {"status 500", 500, "", "Unknown", "Unknown", true},
      {"no reply", 0, "", "Unknown", "Unknown", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client = std::make_shared<GatedFeedClient>();
    controller = std::make_shared<AppUpdateController>(client);
    started();
    if (c.status)
      client->answer(c.status, c.body);
    else
      client->fail();
    ASSERT_TRUE(pumpUntil([&] { return !controller->checking; }));
    EXPECT_EQ(controller->availableRev(), c.rev);
    EXPECT_EQ(controller->appUrl(), c.url);
    EXPECT_EQ(controller->failures, c.failed ? 1 : 0);
  }
}

TEST_F(AppUpdateControllerTest, CheckingAgainAsksOnceAtATimeAndAFailureKeepsTheLastFeed) {
  started();
  controller->checkForUpdates();  // still waiting: ignored
  settle();
  EXPECT_EQ(client->asked, 1);
  client->answer(200, "App-Revision: 3.0.0\nApp-Filename: z.deb\nApp-Dir: /d/\n");
  ASSERT_TRUE(pumpUntil([&] { return !controller->checking; }));
  int changes = 0;
  controller->addListener([&] { ++changes; });
  controller->checkForUpdates();
  ASSERT_TRUE(pumpUntil([&] { return client->asked == 2; }));
  EXPECT_TRUE(controller->checking);
  client->fail();
  ASSERT_TRUE(pumpUntil([&] { return !controller->checking; }));
  EXPECT_EQ(controller->availableRev(), "3.0.0");
  EXPECT_EQ(controller->failures, 1);
  EXPECT_GE(changes, 2);  // the button waits, then comes back
}

TEST_F(AppUpdateControllerTest, AReplyAfterThePageClosedChangesNothing) {
  started();
  int changes = 0;
  controller->addListener([&] { ++changes; });
  controller->cancelOwnedFlows();  // the route was released
  client->answer(200, "App-Revision: 9.0.0\nApp-Filename: z.deb\nApp-Dir: /d/\n");
  settle();
  EXPECT_FALSE(controller->appUpdate);
  EXPECT_EQ(changes, 0);

  // And with the controller gone altogether.
  client = std::make_shared<GatedFeedClient>();
  controller = std::make_shared<AppUpdateController>(client);
  started();
  std::weak_ptr<AppUpdateController> weak = controller;
  controller.reset();
  client->answer(200, "App-Revision: 9.0.0\n");
  settle();
  EXPECT_TRUE(weak.expired());
}

// The sandbox's feed in each mode, read by the real client.
TEST(AppUpdateSandboxTest, EachModeOfTheSandboxFeed) {
  test::SandboxProcess sandbox(test::SandboxProcess::Use::Own);
  ASSERT_TRUE(sandbox.ok());
  setenv("ZELVOR_APP_HOST", sandbox.appHost().c_str(), 1);
  setenv("ZELVOR_CA_FILE", sandbox.caFile().c_str(), 1);
  const struct {
    const char* mode;
    bool newer;
    bool read;
    bool revShown;
    bool urlShown;
  } cases[] = {
      {"same", false, true, true, true},
      {"newer", true, true, true, true},
      {"broken", false, false, false, false},
      {"http-500", false, false, false, false},
      {"malicious", false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(sandbox.admin({"update-feed", "--mode", c.mode}));
    EXPECT_EQ(runSync(CheckForUpdate::check()), c.newer);
    auto controller = std::make_shared<AppUpdateController>();
    runSync(controller->getAppRev());
    EXPECT_EQ(controller->appUpdate.has_value(), c.read);
    EXPECT_EQ(controller->availableRev() != "Unknown", c.revShown) << controller->availableRev();
    EXPECT_EQ(controller->appUrl() != "Unknown", c.urlShown) << controller->appUrl();
    if (c.urlShown) {
      EXPECT_EQ(controller->appUrl().rfind(sandbox.url() + "/downloads/linux/zelvor-vote_", 0), 0u);
    }
  }
  EXPECT_FALSE(sandbox.admin({"update-feed", "--mode", "nonsense"}));
  unsetenv("ZELVOR_APP_HOST");
  unsetenv("ZELVOR_CA_FILE");
}

}  // namespace
}  // namespace zelvor
