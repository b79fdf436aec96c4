// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ApiServerController: the state of the server selection. It lists the profile's servers and
// the servers the server list service offers, asks the chosen one for its details, makes it the
// home's connected server and leads on to the server user manager when the profile's own
// account is not yet registered there.
#include <memory>
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/server_response.h"
#include "platform/http_client.h"

namespace zelvor {

class ApiServer;
class MainController;

class ApiServerController : public Controller {
 public:
  static constexpr const char* kTitle = "Mit Server verbinden";
  static constexpr const char* kHeading = "Wähle den Server aus, mit dem Du arbeiten möchtest";

  // client: nullptr for HttpClient::create() (tests give a fake).
  explicit ApiServerController(std::shared_ptr<HttpClient> client = nullptr);

  // The servers shown, in display order.
  std::vector<std::shared_ptr<ApiServer>> servers;
  // Shown by the message bar; while waiting the body lies under the veil.
  ServerResponse serverResponse;
  std::shared_ptr<MainController> mainController;

  // After the page's first frame: clears the failure and builds the list. routeId: the page's
  // route (left when the server is chosen).
  void initController(int routeId);
  Task<void> _createServerList();
  // A tap on an entry (ignored while a request runs).
  void onServerSelected(std::shared_ptr<ApiServer> server);
  Task<void> _onServerSelected(std::shared_ptr<ApiServer> server);
  bool onWillPop() const { return true; }
  void updateMe() { Controller::updateMe(); }

  // Title of an entry: the host name; for a profile server followed by "\nAccounts: " and the
  // number of the profile's accounts on it.
  static std::string entryTitle(const ApiServer& server);

 private:
  void runFlow(Task<void> flow);
  std::shared_ptr<HttpClient> client_;
  int routeId_ = 0;
};

}  // namespace zelvor
