#include "ui/server_user_manager/key_manager_page_controller.h"

#include "controller/main_controller.h"
#include "objects/api_server.h"
#include "platform/browser_window.h"

namespace zelvor {

const char* toString(RegStatus status) {
  switch (status) {
    case RegStatus::none: return "none";
    case RegStatus::startLogin: return "startLogin";
    case RegStatus::registerKeys: return "registerKeys";
    case RegStatus::finish: return "finish";
    case RegStatus::canceled: return "canceled";
    case RegStatus::aborted: return "aborted";
    case RegStatus::error: return "error";
  }
  return "?";
}

KeyManagerPageController::KeyManagerPageController(std::shared_ptr<HttpClient> client)
    : Controller("KeyManagerPageController"), mainController(MainController::to()), client_(std::move(client)) {}
KeyManagerPageController::~KeyManagerPageController() = default;
void KeyManagerPageController::runFlow(Task<void> flow) { spawnOwned(std::move(flow)); }
void KeyManagerPageController::initController(std::shared_ptr<ApiServer> server, int routeId) {
  apiServer = std::move(server);
  routeId_ = routeId;
}
void KeyManagerPageController::startRegistration() {}
void KeyManagerPageController::requestApiStatus(std::optional<std::string>) {}
Task<void> KeyManagerPageController::_requestApiStatus(std::optional<std::string>, unsigned) { co_return; }
void KeyManagerPageController::onRegister() {}
void KeyManagerPageController::onRenewal() {}
void KeyManagerPageController::onLogout() {}
void KeyManagerPageController::externalWebGoTo(const std::string&) {}
void KeyManagerPageController::onOpenBrowserWindow() {}
void KeyManagerPageController::closeBrowserWindow() {}
void KeyManagerPageController::onCancel() {}
void KeyManagerPageController::onUserAbort() {}
void KeyManagerPageController::onWindowCosed() {}
void KeyManagerPageController::goToIndexPage() {}
bool KeyManagerPageController::onWillPop() { return true; }
KeyManagerPageController::Card KeyManagerPageController::card() const { return Card::verifying; }
std::vector<KeyManagerPageController::ButtonEntry> KeyManagerPageController::errorButtons() const { return {}; }
std::string KeyManagerPageController::identityCreatedText() const { return ""; }
bool KeyManagerPageController::acceptableAddress(const std::string&) { return false; }
std::string KeyManagerPageController::addressForLog(const std::string& url) { return url; }
std::string KeyManagerPageController::recordForLog(const Value&) { return ""; }
std::string KeyManagerPageController::hostOf(const std::string&) { return ""; }
bool KeyManagerPageController::_parseJson(const std::string&) { return false; }
Task<void> KeyManagerPageController::_registerParticipant() { co_return; }
void KeyManagerPageController::_restoreDefaultsAfterCancel() {}
void KeyManagerPageController::_onOpenBrowserWindow() {}
void KeyManagerPageController::schedulePoll() {}
void KeyManagerPageController::failWith(std::string) {}

}  // namespace zelvor
