// SPDX-License-Identifier: GPL-3.0-or-later
// The server and identity controllers against a live sandbox (TLS verified through its CA):
// the server list with both servers, the identity check with the browser's part done by plain
// HTTP requests to the sandbox's pages, each key-service fault ending in the error card, a login
// page on the other host name, and manual registration with an id and code the sandbox issued.
// The fault modes change what every client of the sandbox reads: the suite has its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/api_server.h"
#include "objects/wallet.h"
#include "platform/http_client.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "ui/api_server/api_server_controller.h"
#include "ui/home/index_controller.h"
#include "ui/routes.h"
#include "ui/server_user_manager/key_manager_page_controller.h"
#include "ui/server_user_manager/server_user_manager_controller.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::SandboxProcess;

using test::pumpUntil;

// One private sandbox serves every test of the suite through the static sb; each test builds its
// own main controller, profile and navigation on top of it.
class ServerIdentitySandboxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sb = new SandboxProcess(SandboxProcess::Use::Own);
    // Without a running sandbox the variables stay unset, and SetUp fails every test.
    if (!sb->ok()) return;
    // Overwriting (third argument 1) points the code under test at this sandbox's CA and server
    // list for the whole suite.
    setenv("ZELVOR_CA_FILE", sb->caFile().c_str(), 1);
    setenv("ZELVOR_SERVER_LIST_URL", sb->serverListUrl().c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("ZELVOR_CA_FILE");
    unsetenv("ZELVOR_SERVER_LIST_URL");
    // Deleting runs the destructor, which stops the sandbox and waits for it.
    delete sb;
    sb = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sb && sb->ok());
    // Each test starts in mode none, since a mode set by an earlier test stays in the shared
    // sandbox; admin's nullopt fails the assertion.
    ASSERT_TRUE(sb->admin({"key-service-fault", "--mode", "none"}));
    // The controller keeps its data in this test's TempDir.
    mc = test::startMainController((tmp.path() / "data").string());
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    runSync(mc->onWalletDecrypted(wallet));
    nav->replaceAll<IndexRoute>();
    index = ControllerRegistry::instance().put(std::make_shared<IndexController>(), nav->currentRouteId());
  }
  void TearDown() override {
    // The key manager controller is released before the navigation stack goes back to the index
    // and the main controller stops.
    keyManager.reset();
    nav->replaceAll<IndexRoute>();
    test::stopMainController(mc);
  }

  // A failed details request is only an EXPECT, so the test goes on with the server and later
  // steps report their own failures.
  std::shared_ptr<ApiServer> mainServer() {
    auto server = std::make_shared<ApiServer>(sb->url());
    ServerResponse r = runSync(server->requestServerDetails());
    EXPECT_TRUE(r.isOk()) << r.errorMessage().value_or("");
    return server;
  }
  // Pushes the route chain ApiServer, ServerUserManager, KeyManager and keeps the tasks in pages;
  // the controller is registered under the key manager route and polls every 100 ms.
  void openKeyManager(const std::shared_ptr<ApiServer>& server) {
    pages.push_back(nav->push<ApiServerRoute>());
    pages.push_back(nav->push<ServerUserManagerRoute>(server));
    pages.push_back(nav->push<KeyManagerRoute>(server));
    keyManager = ControllerRegistry::instance().put(std::make_shared<KeyManagerPageController>(),
                                                    nav->currentRouteId());
    keyManager->initController(server, nav->currentRouteId());
    keyManager->pollInterval = std::chrono::milliseconds(100);
  }
  // The participant logs in on the page the window shows (form post of the login page).
  static HttpResult logIn(const std::string& loginPage, const std::string& password) {
    const auto at = loginPage.find("session=");
    const std::string session = loginPage.substr(at + 8, loginPage.find('&', at) - at - 8);
    const std::string action = loginPage.substr(0, loginPage.find('?'));
    return runSync(HttpClient::create()->post(action,
                                              "session=" + session + "&username=demo&password=" + password,
                                              {{"Content-Type", "application/x-www-form-urlencoded"}}));
  }
  // Reads the alphanumeric password quoted after Passwort in the demo-info output; empty when the
  // verb fails or the phrase is absent.
  static std::string demoPassword() {
    auto out = sb->admin({"demo-info"});
    std::smatch m;
    if (!out || !std::regex_search(*out, m, std::regex("Passwort \"([A-Za-z0-9]+)\""))) return "";
    return m[1];
  }

  static SandboxProcess* sb;
  test::TempDir tmp;
  fakes::FakePlatform platform;
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<IndexController> index;
  std::shared_ptr<KeyManagerPageController> keyManager;
  std::vector<Task<std::optional<NoResult>>> pages;
};
SandboxProcess* ServerIdentitySandboxTest::sb = nullptr;

TEST_F(ServerIdentitySandboxTest, TheListNamesBothServersAndTheSecondOneLeadsStraightHome) {
  pages.push_back(nav->push<ApiServerRoute>());
  auto c = ControllerRegistry::instance().put(std::make_shared<ApiServerController>(), nav->currentRouteId());
  c->initController(nav->currentRouteId());
  // The list is fetched asynchronously; the main loop is pumped until the response no longer
  // waits.
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  ASSERT_EQ(c->servers.size(), 2u);
  EXPECT_TRUE(ApiServer::sameUrl(c->servers[0]->serverUrl, sb->url()));
  EXPECT_TRUE(ApiServer::sameUrl(c->servers[1]->serverUrl, sb->url() + "/ohne-pruefung"));
  EXPECT_NE(c->servers[0]->description, c->servers[1]->description);

  auto plain = c->servers[1];
  c->onServerSelected(plain);
  ASSERT_TRUE(pumpUntil([&] { return nav->top() == "IndexPage"; }));
  EXPECT_EQ(index->apiServer(), plain);
  // Choosing the second server lands on the index page with no key manager address and with public
  // keys present.
  EXPECT_TRUE(plain->keyManagerUrl.empty());
  EXPECT_TRUE(plain->serverPublicKeys);
}

TEST_F(ServerIdentitySandboxTest, TheIdentityCheckWithTheDemoLogin) {
  const std::string password = demoPassword();
  ASSERT_FALSE(password.empty());
  auto server = mainServer();
  openKeyManager(server);
  keyManager->startRegistration();
  ASSERT_TRUE(pumpUntil([&] { return keyManager->openWindowEnabled(); }));
  EXPECT_EQ(keyManager->card(), KeyManagerPageController::Card::openWindow);
  keyManager->onOpenBrowserWindow();
  auto window = platform.browserWindows->last();
  ASSERT_TRUE(window && window->open);
  // The window's only shown entry is the login page address that logIn parses.
  ASSERT_EQ(window->shown.size(), 1u);
  // A few polls pass while the participant reads the page.
  ASSERT_TRUE(pumpUntil(
      [&] { return keyManager->regStatus == RegStatus::startLogin && !keyManager->keyServerRequest; }));
  HttpResult login = logIn(window->shown[0], password);
  EXPECT_EQ(login.statusCode, std::optional<int>(200));

  // Waiting for finish or error ends early on an error, and the expectation below then prints the
  // response message.
  ASSERT_TRUE(pumpUntil([&] {
    return keyManager->regStatus == RegStatus::finish || keyManager->regStatus == RegStatus::error;
  }));
  EXPECT_EQ(keyManager->regStatus, RegStatus::finish)
      << keyManager->serverResponse.errorMessage().value_or("");
  // Finishing closes the window and stores a user id in the profile.
  EXPECT_FALSE(window->open);
  EXPECT_EQ(keyManager->card(), KeyManagerPageController::Card::finish);
  ASSERT_TRUE(wallet->wallet->userId);
  // The server holds this profile's keys now.
  const KeyCheckResult check = runSync(wallet->wallet->checkUsersPubKeyOnServer(server));
  EXPECT_EQ(check.matches, true);
}

TEST_F(ServerIdentitySandboxTest, EachKeyServiceFaultEndsInTheErrorCard) {
  auto server = mainServer();
  openKeyManager(server);
  // A 1500 ms status timeout is shorter than the slow mode's 4 seconds, so that mode outlasts it.
  keyManager->statusTimeout = std::chrono::milliseconds(1500);
  const std::vector<std::vector<std::string>> modes = {
      {"not-json"}, {"http-500"}, {"credential-without-profile"}, {"slow", "--seconds", "4"}};
  for (const auto& mode : modes) {
    // Extra words follow the mode: {"slow", "--seconds", "4"} runs key-service-fault --mode slow
    // --seconds 4.
    std::vector<std::string> args{"key-service-fault", "--mode", mode[0]};
    args.insert(args.end(), mode.begin() + 1, mode.end());
    ASSERT_TRUE(sb->admin(args)) << mode[0];
    // Each mode restarts registration on the same controller, so each run must also leave no
    // key-server request behind.
    keyManager->startRegistration();
    ASSERT_TRUE(pumpUntil([&] { return keyManager->regStatus == RegStatus::error; })) << mode[0];
    EXPECT_EQ(keyManager->card(), KeyManagerPageController::Card::error) << mode[0];
    EXPECT_FALSE(keyManager->keyServerRequest) << mode[0];
  }
}

TEST_F(ServerIdentitySandboxTest, ALoginPageOnTheOtherHostNameStillEndsInRegistration) {
  // Set before the password and server are fetched; the window address then names localhost
  // instead of 127.0.0.1.
  ASSERT_TRUE(sb->admin({"key-service-fault", "--mode", "foreign-redirect"}));
  const std::string password = demoPassword();
  auto server = mainServer();
  openKeyManager(server);
  keyManager->startRegistration();
  ASSERT_TRUE(pumpUntil([&] { return keyManager->openWindowEnabled(); }));
  EXPECT_TRUE(keyManager->isForeignRedirect);
  EXPECT_EQ(KeyManagerPageController::hostOf(keyManager->windowUrl), "localhost");
  keyManager->onOpenBrowserWindow();
  auto window = platform.browserWindows->last();
  ASSERT_TRUE(window);
  HttpResult login = logIn(window->shown[0], password);
  EXPECT_EQ(login.statusCode, std::optional<int>(200));
  ASSERT_TRUE(pumpUntil([&] {
    return keyManager->regStatus == RegStatus::finish || keyManager->regStatus == RegStatus::error;
  }));
  EXPECT_EQ(keyManager->regStatus, RegStatus::finish);
}

TEST_F(ServerIdentitySandboxTest, ManualRegistrationWithAnIssuedIdAndCode) {
  auto out = sb->admin({"issue-participant"});
  ASSERT_TRUE(out);
  std::smatch id, code;
  // \S+ takes the value up to the next whitespace.
  ASSERT_TRUE(std::regex_search(*out, id, std::regex("Teilnehmerkennung: (\\S+)")));
  ASSERT_TRUE(std::regex_search(*out, code, std::regex("Verifizierungscode: (\\S+)")));
  auto server = mainServer();
  pages.push_back(nav->push<ApiServerRoute>());
  pages.push_back(nav->push<ServerUserManagerRoute>(server));
  auto c = ControllerRegistry::instance().put(std::make_shared<ServerUserManagerController>(),
                                              nav->currentRouteId());
  c->initController(server, nav->currentRouteId());

  // A wrong code first: refused, nothing kept.
  c->participantIdController->setText(id[1]);
  // The same issued id with a made-up code.
  c->verificationCodeController->setText("falsch-1234");
  c->onManualRegistration();
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  EXPECT_FALSE(c->identityCreated);
  EXPECT_TRUE(c->serverResponse.errorMessage());
  EXPECT_FALSE(wallet->wallet->userId);

  // The same id, now with the issued code; the profile takes that id as its user id.
  c->verificationCodeController->setText(code[1]);
  c->onManualRegistration();
  ASSERT_TRUE(pumpUntil([&] { return !c->serverResponse.waiting; }));
  EXPECT_TRUE(c->identityCreated) << c->serverResponse.errorMessage().value_or("");
  EXPECT_EQ(wallet->wallet->userId, std::string(id[1]));
  EXPECT_EQ(runSync(wallet->wallet->checkUsersPubKeyOnServer(server)).matches, true);
}

}  // namespace
}  // namespace zelvor
