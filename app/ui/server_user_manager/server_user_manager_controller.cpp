#include "ui/server_user_manager/server_user_manager_controller.h"

#include "controller/main_controller.h"
#include "objects/api_server.h"

namespace zelvor {

ServerUserManagerController::ServerUserManagerController(std::shared_ptr<HttpClient> client)
    : Controller("ServerUserManagerController"), mainController(MainController::to()), client_(std::move(client)) {}

ServerUserManagerController::~ServerUserManagerController() = default;

void ServerUserManagerController::runFlow(Task<void> flow) {
  spawnOwned(std::move(flow));
}

void ServerUserManagerController::initController(std::shared_ptr<ApiServer> server, int routeId) {
  apiServer = std::move(server);
  routeId_ = routeId;
}

bool ServerUserManagerController::allowManualRegister() const {
  return false;
}

void ServerUserManagerController::onManualRegistration() {}
Task<void> ServerUserManagerController::_onManualRegistration() {
  co_return;
}
void ServerUserManagerController::onGoToServerUserManagerPage() {}
void ServerUserManagerController::goToIndexPage() {}
void ServerUserManagerController::onContinueWithoutVerification() {}
bool ServerUserManagerController::showVerificationCard() const {
  return apiServer && !apiServer->keyManagerUrl.empty();
}
std::string ServerUserManagerController::verificationText(const std::string& host) {
  return host;
}
std::string ServerUserManagerController::automatedText(const std::string& host) {
  return host;
}
std::string ServerUserManagerController::identityCreatedText(const std::string& host) {
  return host;
}

}  // namespace zelvor
