// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/main_controller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/life_cycle_controller.h"
#include "controller/ws_client/ws_controller.h"
#include "lock_holder.h"
#include "objects/storage/path_provider.h"
#include "platform/platform.h"
#include "platform/window_service.h"
#include "test_support.h"
#include "utils/kvstore/kv_format.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

// Keeps the close handler so a test can call it as a window close would, and counts the other
// calls.
class FakeWindowService : public WindowService {
 public:
  void setCloseHandler(std::function<Task<bool>()> h) override { handler = std::move(h); }
  void restore() override { ++restores; }
  void show() override { ++shows; }
  void focus() override { ++focuses; }
  std::function<Task<bool>()> handler;
  int restores = 0, shows = 0, focuses = 0;
};

// A null value unsets the variable for the scope; name_ is kept as a pointer, so the name must
// outlive the object, as string literals do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Reads the raw bytes so binary frames can be searched for inside the store file.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MainControllerTest : public ::testing::Test {
 protected:
  // The registry is cleared so to() and find<...>() see only this test's controllers; the window
  // is installed before start() so start-up can register its close handler.
  void SetUp() override {
    ControllerRegistry::instance().clear();
    window = std::make_shared<FakeWindowService>();
    Platform::instance().window = window;
  }
  // Stores are closed before the registry is cleared, because the raw pointers in opened stay
  // valid only while the registry holds those controllers.
  void TearDown() override {
    closeStores();
    ControllerRegistry::instance().clear();
    Platform::instance().window = nullptr;
  }
  // put() registers the controller and returns it; initController runs to completion so the test
  // sees the state after start-up.
  std::shared_ptr<MainController> start() {
    auto mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    return mc;
  }
  // Releases the stores as the end of the process would.
  void closeStores() {
    for (auto* mc : opened) {
      if (mc->walletsBox) mc->walletsBox->close();
      if (mc->appBox && mc->appBox->box) mc->appBox->box->close();
    }
    opened.clear();
  }
  // Records the controller so closeStores can release its stores and lock files for the next
  // start.
  std::shared_ptr<MainController> track(std::shared_ptr<MainController> mc) {
    opened.push_back(mc.get());
    return mc;
  }

  test::TempDir tmp;
  // Declared after tmp so tmp.path() exists here; the folder itself is not created, start-up must
  // make it.
  fs::path dataDir = tmp.path() / "data" / ".ZelvorClient";
  ScopedEnv env{"ZELVOR_DATA_DIR", dataDir.string()};
  std::shared_ptr<FakeWindowService> window;
  std::vector<MainController*> opened;
};

TEST_F(MainControllerTest, FreshStartCreatesTheFolderStoresAndLockFile) {
  test::LogCapture log;
  auto mc = track(start());
  EXPECT_EQ(MainController::to(), mc);
  EXPECT_EQ(mc->appDataPath, dataDir.string());
  EXPECT_FALSE(mc->walletsBoxError);
  for (const char* f : {"walletsbox.zdb", "walletsbox.lock", "appbox.zdb", "appbox.lock", "app.lock"})
    EXPECT_TRUE(fs::exists(dataDir / f)) << f;
  // app.lock is an empty marker: only its existence matters.
  EXPECT_EQ(fs::file_size(dataDir / "app.lock"), 0u);
  EXPECT_FALSE(mc->slowMachine);
  EXPECT_FALSE(mc->extendedAppMode);
  // Nothing is stored yet, so the getter gives nullopt while the field reads false, which tells an
  // unset value apart from a stored false.
  EXPECT_EQ(mc->getSlowMachine(), std::nullopt);
  ASSERT_TRUE(mc->wsController);
  EXPECT_EQ(ControllerRegistry::instance().find<WsController>(), mc->wsController);
  EXPECT_TRUE(ControllerRegistry::instance().find<LifeCycleController>());
  EXPECT_TRUE(window->handler);
  EXPECT_TRUE(log.contains("MainController:  initController() -> appDataPath: " + dataDir.string()));
  EXPECT_TRUE(log.contains("MainController:  initBoxen(); walletsBox.isOpen: true; walletsBox.path: " +
                           (dataDir / "walletsbox.zdb").string()));
  EXPECT_TRUE(log.contains("AppBox:  initBox; boxName: appBox"));
  EXPECT_EQ(mc->getAppRev(), ZELVOR_VERSION);
  EXPECT_TRUE(mc->isDesktopOrWeb());
}

TEST_F(MainControllerTest, SettingsAreStoredAsBoolFramesAndReadBackAfterARestart) {
  {
    // The controller outlives this block because the registry still holds it, so closeStores can
    // still reach it.
    auto mc = track(start());
    runSync(mc->setSlowMachine(true));
    runSync(mc->setExtendedAppMode(true));
    EXPECT_TRUE(mc->slowMachine);
    EXPECT_EQ(mc->getSlowMachine(), true);
  }
  // The file holds one bool frame per setting.
  const Value yes(true);
  for (const char* key : {"AppBoxEnum.slowMachine", "AppBoxEnum.extendedAppMode"}) {
    // Encodes the frame for this key with the value true and looks for its bytes in the file, so
    // the test checks the on-disk form, not just the reloaded value.
    const auto f = *kvformat::encodeFrame(kvformat::Key::ofText(key), &yes, 0, nullptr);
    EXPECT_NE(readText(dataDir / "appbox.zdb").find(std::string(f.begin(), f.end())), std::string::npos)
        << key;
  }
  // The stores are closed and the registry cleared so the new controller can take the store locks
  // and to() returns it.
  closeStores();
  ControllerRegistry::instance().clear();
  auto again = track(start());
  EXPECT_TRUE(again->slowMachine);
  EXPECT_TRUE(again->extendedAppMode);
  runSync(again->setSlowMachine(false));
  // A stored false reads back as false, not nullopt.
  EXPECT_EQ(again->getSlowMachine(), false);
}

TEST_F(MainControllerTest, SecondInstanceGetsTheStoreErrorAndTouchesNothing) {
  fs::create_directories(dataDir);
  test::LockHolder first((dataDir / "walletsbox.lock").string());
  // Without the child's lock the test would show nothing about a second instance, so it stops
  // here.
  ASSERT_TRUE(first.locked());
  test::LogCapture log;
  auto mc = track(start());
  // Start-up stops at the wallet store: no settings store, no socket controller, no lock file and
  // no close handler.
  EXPECT_TRUE(mc->walletsBoxError);
  EXPECT_FALSE(mc->walletsBox);
  EXPECT_FALSE(mc->appBox);
  EXPECT_FALSE(mc->wsController);
  EXPECT_FALSE(fs::exists(dataDir / "app.lock"));
  EXPECT_FALSE(window->handler);
  EXPECT_TRUE(log.contains("MainController [WARNING]:  Cannot open walletsBox in " + dataDir.string()));
}

TEST_F(MainControllerTest, SecondInstanceLeavesTheFirstInstancesLockFileInPlace) {
  fs::create_directories(dataDir);
  test::LockHolder first((dataDir / "walletsbox.lock").string());
  ASSERT_TRUE(first.locked());
  // app.lock is created as the first instance's marker; the failing second instance must not
  // delete it.
  std::ofstream(dataDir / "app.lock").flush();
  auto mc = track(start());
  EXPECT_TRUE(mc->walletsBoxError);
  EXPECT_TRUE(fs::exists(dataDir / "app.lock"));
}

TEST_F(MainControllerTest, CloseHandlerDeletesTheLockFileAndAllowsClosing) {
  auto mc = track(start());
  ASSERT_TRUE(window->handler);
  ASSERT_TRUE(fs::exists(dataDir / "app.lock"));
  // The handler returns true, allowing the close, after deleting app.lock.
  EXPECT_TRUE(runSync(window->handler()));
  EXPECT_FALSE(fs::exists(dataDir / "app.lock"));
  // Already gone: no error, still closes.
  test::LogCapture log;
  // A second close finds the file gone, logs it without a warning and still allows closing.
  EXPECT_TRUE(runSync(window->handler()));
  EXPECT_TRUE(log.contains("already gone"));
  EXPECT_FALSE(log.contains("WARNING"));
}

TEST_F(MainControllerTest, SettingsStoreThatCannotBeOpenedReadsDefaults) {
  fs::create_directories(dataDir);
  // Another process holds only the settings store lock, so the wallet store still opens.
  test::LockHolder other((dataDir / "appbox.lock").string());
  ASSERT_TRUE(other.locked());
  test::LogCapture log;
  auto mc = track(start());
  EXPECT_FALSE(mc->walletsBoxError);
  EXPECT_TRUE(log.contains("AppBox [WARNING]:  Cannot open appBox in " + dataDir.string()));
  EXPECT_FALSE(mc->slowMachine);
  EXPECT_FALSE(mc->extendedAppMode);
  // The setter still changes the field, but the getter stays nullopt because nothing can be
  // written.
  runSync(mc->setSlowMachine(true));  // kept in memory only
  EXPECT_TRUE(mc->slowMachine);
  EXPECT_EQ(mc->getSlowMachine(), std::nullopt);
  EXPECT_TRUE(fs::exists(dataDir / "app.lock"));
}

TEST_F(MainControllerTest, UncreatableDataFolderFallsBackToTheDefaultFolder) {
  // A regular file at "file" makes "file/sub" impossible to create, so the data folder fails.
  const fs::path blocker = tmp.path() / "file";
  std::ofstream(blocker) << "x";
  ScopedEnv bad("ZELVOR_DATA_DIR", (blocker / "sub").string());
  const fs::path docs = tmp.path() / "docs";
  // Gives the stores a folder to use when no data path exists; reset right after start so later
  // code in the process does not inherit it.
  KvStore::init(docs);
  test::LogCapture log;
  auto mc = track(start());
  KvStore::init({});
  // No data path, so the stores land in docs and no app.lock is written.
  EXPECT_FALSE(mc->appDataPath);
  EXPECT_TRUE(log.contains("PathProvider [ERROR]: initController error: cannot create"));
  EXPECT_FALSE(mc->walletsBoxError);
  EXPECT_TRUE(fs::exists(docs / "walletsbox.zdb"));
  EXPECT_TRUE(fs::exists(docs / "appbox.zdb"));
  EXPECT_FALSE(fs::exists(docs / "app.lock"));
}

TEST(PathProviderTest, DataFolderRule) {
  test::TempDir tmp;
  {
    ScopedEnv data("ZELVOR_DATA_DIR", (tmp.path() / "x").string());
    PathProvider p;
    // The override path is used as given and created as a directory.
    EXPECT_EQ(p.getAppDataPath(), (tmp.path() / "x").string());
    EXPECT_TRUE(fs::is_directory(tmp.path() / "x"));
  }
  {
    // A home folder with a dot in its path still gives the hidden folder inside it.
    const fs::path home = tmp.path() / "anna.maier";
    fs::create_directories(home);
    ScopedEnv data("ZELVOR_DATA_DIR", std::nullopt);
    // With no override, the data folder comes from HOME.
    ScopedEnv h("HOME", home.string());
    test::LogCapture log;
    PathProvider p;
    EXPECT_EQ(p.getAppDataPath(), (home / ".ZelvorClient").string());
    // Getter and field both hold the path once the constructor has run, and the constructor logs
    // it.
    EXPECT_EQ(p.appDataPath, (home / ".ZelvorClient").string());
    EXPECT_TRUE(
        log.contains("PathProvider:  initController() -> appDataPath: " + (home / ".ZelvorClient").string()));
  }
}

TEST(LifeCycleControllerTest, LogsEveryChangeWhileObserving) {
  LifeCycleController c;
  test::LogCapture log;
  c.didChangeAppLifecycleState(AppLifecycleState::paused);
  c.didChangeAppLifecycleState(AppLifecycleState::resumed);
  // onClose ends the logging, so the detached change after it must not appear.
  c.onClose();
  c.didChangeAppLifecycleState(AppLifecycleState::detached);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "LifeCycleController:  didChangeAppLifecycleState: AppLifecycleState.paused",
                             "LifeCycleController:  didChangeAppLifecycleState: AppLifecycleState.resumed"}));
}

TEST(WsControllerTest, CloseLogsTwoLinesAndConnectDoesNothing) {
  WsController ws;
  test::LogCapture log;
  runSync(ws.connect());
  // connect() logs nothing; closeWs() logs exactly two lines.
  EXPECT_TRUE(log.lines().empty());
  runSync(ws.closeWs());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"WsController:  closeWs => disconnecting...",
                                                   "WsController:  closeWs => disconnected"}));
}

}  // namespace
}  // namespace zelvor
