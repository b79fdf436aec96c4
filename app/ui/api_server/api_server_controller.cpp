// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/api_server/api_server_controller.h"

#include <utility>

#include "controller/main_controller.h"
#include "objects/api_server.h"
#include "objects/server_list_service.h"
#include "objects/wallet.h"
#include "ui/home/index_controller.h"
#include "ui/page_navigation.h"
#include "utils/log.h"

namespace zelvor {

ApiServerController::ApiServerController(std::shared_ptr<HttpClient> client)
    : Controller("ApiServerController"), mainController(MainController::to()), client_(std::move(client)) {}

void ApiServerController::runFlow(Task<void> flow) {
  // Bound to this controller: leaving the page aborts a request in flight and its reply
  // changes nothing.
  spawnOwned(std::move(flow));
}

void ApiServerController::initController(int routeId) {
  routeId_ = routeId;
  serverResponse = ServerResponse();
  runFlow(_createServerList());
  updateMe();
}

Task<void> ApiServerController::_createServerList() {
  // self holds a strong reference, so the controller stays alive across the suspension at the
  // co_await below.
  auto self = std::static_pointer_cast<ApiServerController>(shared_from_this());
  servers.clear();
  serverResponse.waiting = true;
  updateMe();
  auto listed = co_await ServerListService::createServerListFromAssetUrl(client_);
  const auto wallet = mainController ? mainController->wallet : nullptr;
  const auto own = wallet ? wallet->servers : std::vector<std::shared_ptr<ApiServer>>{};
  // Each profile server takes the short code of an offered server with the same address (by
  // ApiServer::sameUrl); an offered server without a short code leaves it as it is.
  if (!listed.empty()) {
    for (const auto& server : own) {
      for (const auto& offered : listed) {
        if (!offered->shortCode.empty() && ApiServer::sameUrl(server->serverUrl, offered->serverUrl))
          server->shortCode = offered->shortCode;
      }
    }
  }
  // Display order: the profile's servers first, then each offered server whose address none of
  // them holds; e.g. own {A}, offered {A2 at A's address, B} gives {A, B}.
  servers = own;
  for (const auto& offered : listed) {
    bool held = false;
    for (const auto& server : own) held = held || ApiServer::sameUrl(server->serverUrl, offered->serverUrl);
    if (!held) servers.push_back(offered);
  }
  serverResponse.waiting = false;
  updateMe();
}

void ApiServerController::onServerSelected(std::shared_ptr<ApiServer> server) {
  // A null server, or a tap while serverResponse.waiting is set, is ignored.
  if (!server || serverResponse.waiting) return;
  runFlow(_onServerSelected(std::move(server)));
}

Task<void> ApiServerController::_onServerSelected(std::shared_ptr<ApiServer> server) {
  auto self = std::static_pointer_cast<ApiServerController>(shared_from_this());
  Log::d(tag, "onServerSelected()");
  // A fresh response clears the failure an earlier choice left in the message bar.
  serverResponse = ServerResponse();
  serverResponse.waiting = true;
  updateMe();
  const auto wallet = mainController ? mainController->wallet : nullptr;
  const auto own = wallet ? wallet->wallet : nullptr;
  ServerResponse details = co_await server->requestServerDetails(own, client_);
  // A failed details request shows its own reply as the failure and leaves the home's server as it
  // is.
  if (!details.isOk("ApiServerController, onServerSelected")) {
    serverResponse = std::move(details);
    updateMe();
    co_return;
  }
  // The profile may have been locked or replaced while the request ran: nothing of this
  // choice belongs to another profile.
  if (!wallet || !mainController || mainController->wallet != wallet) {
    // The reply is dropped: waiting ends with no message, and no account or server of this choice
    // is applied.
    serverResponse = ServerResponse();
    updateMe();
    co_return;
  }
  server->loadAccountsFromWallet(*wallet);
  // One user id and one key-check flag serve every server: what the flag says about the
  // previous server must not decide the way on from this one.
  if (own && own->userId && !server->keyManagerUrl.empty()) {
    // The check's result replaces the flag; a result without an answer (matches unset) counts as
    // false.
    const KeyCheckResult check = co_await own->checkUsersPubKeyOnServer(server, client_);
    own->pubKeysOnServerValid = check.matches.value_or(false);
    Log::d(tag, std::string("onServerSelected: keys on server valid: ") + (*own->pubKeysOnServerValid ? "true" : "false"));
  }
  serverResponse = std::move(details);
  // The chosen server becomes the home's connected server only after its details and the key
  // check.
  if (auto index = IndexController::to()) {
    index->setApiServer(server);
    index->updateMe();
  }
  updateMe();

  // Registered needs a user id and a flag that is exactly true; an unset flag counts as not
  // registered.
  const bool registered = own && own->userId && own->pubKeysOnServerValid == true;
  // Without a key manager, or with the account already registered there, the selection page is
  // left; otherwise the server user manager opens with this server, and once it closes navigation
  // returns home.
  if (server->keyManagerUrl.empty() || registered) {
    leavePage(routeId_);
    co_return;
  }
  auto page = pushPage<ServerUserManagerRoute>(server);
  if (!page) co_return;
  co_await std::move(*page);
  goHomePage();
}

std::string ApiServerController::entryTitle(const ApiServer& server) {
  if (server.fromServerList) return server.name();
  // A profile server with two accounts gives "NAME\nAccounts: 2"; one without an account list
  // counts 0, and one from the server list shows only its name.
  const size_t accounts = server.accounts ? server.accounts->size() : 0;
  return server.name() + "\nAccounts: " + std::to_string(accounts);
}

}  // namespace zelvor
