// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/shortcode_controller.h"

#include <exception>

#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/api_server.h"
#include "objects/server_list_service.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "utils/log.h"

namespace zelvor {

// The main controller is looked up once, here; getShortCutEnvironment looks it up again when none
// was registered at construction.
ShortCodeController::ShortCodeController(std::shared_ptr<HttpClient> client)
    : Controller("ShortCodeController"), mainController(MainController::to()), client_(std::move(client)) {}

std::shared_ptr<ShortCodeController> ShortCodeController::to() {
  return ControllerRegistry::instance().find<ShortCodeController>();
}

std::optional<ErrorMessage> ShortCodeController::fail(const std::string& message) {
  serverResponse.setErrorMessage(message);
  return ErrorMessage(serverResponse);
}

Task<std::optional<ErrorMessage>> ShortCodeController::getShortCutEnvironment(std::string text) {
  // Holds a strong reference to this controller across the suspensions below, so it stays alive
  // until the coroutine ends.
  auto self = std::static_pointer_cast<ShortCodeController>(shared_from_this());
  Log::d(tag, "------------ getShortCutEnvironment ------------");
  // Clears every result of the previous run first, so a failure part-way leaves no server or event
  // of an earlier code behind.
  serverResponse = ServerResponse();
  event.reset();
  currentServer.reset();
  const auto main = mainController ? mainController : MainController::to();
  const auto wallet = main ? main->wallet : nullptr;
  // A wallet without password bytes in memory counts as locked; nothing is parsed or requested.
  if (!wallet || !wallet->pwdBytes) co_return fail(kNotUnlocked);
  try {
    // Any exception from parsing or from the requests below ends in the catch at the bottom, and
    // its message becomes the error shown.
    shortCode = ShortCode(text);
    if (!shortCode->namesServer()) {
      Log::e(tag, "getShortCutEnvironment: serverCode==null => return");
      co_return fail(kInvalid);
    }
    std::shared_ptr<ApiServer> server;
    if (!shortCode->serverUrl.empty()) {
      server = std::make_shared<ApiServer>(shortCode->serverUrl);
    } else {
      // Named tasks: a temporary inside a co_await expression is miscompiled by GCC 12.
      Task<std::vector<std::shared_ptr<ApiServer>>> list = ServerListService::createServerListFromAssetUrl(client_);
      auto known = co_await std::move(list);
      // An empty list ends the run, whether the load failed or the asset listed no servers.
      if (known.empty()) co_return fail(kNoServerList);
      for (const auto& candidate : known)
        if (candidate && candidate->shortCode == shortCode->serverCode) {
          server = candidate;
          break;
        }
      // Example: server code "abc" found in no entry gives kUnknownServer followed by "abc".
      if (!server) co_return fail(kUnknownServer + shortCode->serverCode);
    }
    const auto own = wallet->wallet;
    // A server the wallet already holds replaces the freshly built one, so the wallet's own object
    // and state are used from here on.
    if (auto held = wallet->getServerByUrl(server->serverUrl)) {
      server = held;
      server->loadAccountsFromWallet(*wallet);
    } else {
      // A server the profile does not hold: its keys must be there before a reply from it
      // can be verified, so its details come first; their failure ends the resolution.
      Task<ServerResponse> request = server->requestServerDetails(own, client_);
      ServerResponse details = co_await std::move(request);
      if (!details.isOk("getShortCutEnvironment_requestServerDetails")) {
        serverResponse = std::move(details);
        co_return ErrorMessage(serverResponse);
      }
      server->loadAccountsFromWallet(*wallet);
    }
    currentServer = server;
    if (!shortCode->eventCode.empty()) {
      // The event is named by its code in single quotes: code x1 gives the name 'x1'.
      auto named = std::make_shared<VotingEvent>("'" + shortCode->eventCode + "'");
      Task<ServerResponse> request = named->sEventDetailsRequest(server, own, client_);
      serverResponse = co_await std::move(request);
      if (!serverResponse.isOk("getShortCutEnvironment_sEventDetailsRequest")) co_return ErrorMessage(serverResponse);
      // The event is set only after its details arrived, so a failed request leaves event empty.
      event = named;
    }
    co_return std::nullopt;
  } catch (const std::exception& e) {
    Log::e(tag, std::string("_createServerList error: ") + e.what());
    co_return fail(e.what());
  }
}

}  // namespace zelvor
