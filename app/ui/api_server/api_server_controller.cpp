#include "ui/api_server/api_server_controller.h"

#include "controller/main_controller.h"
#include "objects/api_server.h"

namespace zelvor {

ApiServerController::ApiServerController(std::shared_ptr<HttpClient> client)
    : Controller("ApiServerController"), mainController(MainController::to()), client_(std::move(client)) {}

void ApiServerController::runFlow(Task<void> flow) {
  spawnOwned(std::move(flow));
}

void ApiServerController::initController(int routeId) {
  routeId_ = routeId;
}

Task<void> ApiServerController::_createServerList() {
  co_return;
}

void ApiServerController::onServerSelected(std::shared_ptr<ApiServer> server) {
  runFlow(_onServerSelected(std::move(server)));
}

Task<void> ApiServerController::_onServerSelected(std::shared_ptr<ApiServer>) {
  co_return;
}

std::string ApiServerController::entryTitle(const ApiServer& server) {
  return server.name();
}

}  // namespace zelvor
