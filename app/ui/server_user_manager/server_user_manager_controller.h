// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ServerUserManagerController: registration of the profile's own account on a server that
// asks for it. Three ways on: the server's identity check (KeyManagerRoute), a participant id
// and verification code the participant already holds, or on without verification.
#include <memory>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/server_response.h"
#include "platform/http_client.h"
#include "utils/text_value.h"

namespace zelvor {

class ApiServer;
class MainController;

class ServerUserManagerController : public Controller {
 public:
  static constexpr const char* kManualHeading = "Wenn Du bereits verifiziert wurdest, kannst Du hier die Daten eintragen:";
  static constexpr const char* kParticipantIdLabel = "Teilnehmerkennung";
  static constexpr const char* kVerificationCodeLabel = "Verifizierungscode";
  static constexpr const char* kStartButton = "Identitätsprüfung starten";
  static constexpr const char* kManualButton = "weiter";
  static constexpr const char* kWithoutButton = "Ohne Identitätsprüfung fortfahren";
  static constexpr const char* kIdentityCreatedTitle = "Identität erstellt";
  static constexpr const char* kIdentityCreatedButton = "OK, verstanden";

  // client: nullptr for HttpClient::create().
  explicit ServerUserManagerController(std::shared_ptr<HttpClient> client = nullptr);
  ~ServerUserManagerController() override;

  ServerResponse serverResponse;
  std::shared_ptr<ApiServer> apiServer;
  std::shared_ptr<TextValue> participantIdController = std::make_shared<TextValue>();
  std::shared_ptr<TextValue> verificationCodeController = std::make_shared<TextValue>();
  bool identityCreated = false;
  std::shared_ptr<MainController> mainController;

  // The page's server; empties both fields. routeId: the page's route.
  void initController(std::shared_ptr<ApiServer> server, int routeId);
  // Both fields hold at least 4 characters (of the trimmed text).
  bool allowManualRegister() const;
  // "weiter": submits the typed id and code (ignored while a submission runs or when not
  // allowed).
  void onManualRegistration();
  Task<void> _onManualRegistration();
  // "Identitätsprüfung starten": the identity check page for the server.
  void onGoToServerUserManagerPage();
  // "OK, verstanden": the home refreshes and becomes the only page above nothing else.
  void goToIndexPage();
  // "Ohne Identitätsprüfung fortfahren": leaves the page.
  void onContinueWithoutVerification();

  // The server has a key service: the verification card shows.
  bool showVerificationCard() const;
  // The texts of the cards for the server's host name.
  static std::string verificationText(const std::string& host);
  static std::string automatedText(const std::string& host);
  static std::string identityCreatedText(const std::string& host);

 private:
  void runFlow(Task<void> flow);
  std::shared_ptr<HttpClient> client_;
  int routeId_ = 0;
  int fieldListener_[2] = {0, 0};
};

}  // namespace zelvor
