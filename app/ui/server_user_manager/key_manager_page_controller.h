// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KeyManagerPageController: the identity check through a server's key service. It asks the
// service for the participant's status (a JSON record by HTTP GET), shows its login and
// registration pages in a separate browser window (BrowserWindow), polls the status once a
// second while that window is open until the service hands out the participant's id and
// credential, and then registers the profile's own account with the server (a signed key
// submission).
//
// Beyond the plain sequence of states it keeps these promises:
//  - while the window is open, a status that names a page to visit does not end the check:
//    polling goes on until the credential arrives or the window closes;
//  - a status that carries a credential always leads to registration (window closed first);
//  - follow-ups (register, renew) run on the one-second schedule; automatic follow-ups and the
//    whole polling time are capped, ending in the error card;
//  - addresses from the service are used only when https (http only for localhost);
//  - the credential, and the session token in addresses, never reach a log line;
//  - a failed submission puts the previous user id and credential back.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/server_response.h"
#include "platform/http_client.h"
#include "ui/server_user_manager/key_data.h"

namespace zelvor {

class ApiServer;
class BrowserWindow;
class MainController;

enum class RegStatus { none, startLogin, registerKeys, finish, canceled, aborted, error };
const char* toString(RegStatus status);

class KeyManagerPageController : public Controller {
 public:
  static constexpr const char* kTitle = "Verifizierung der Identität";

  // The information card the page shows (by the first rule that applies).
  enum class Card {
    none,           // an in-page browser follows a redirect (not on this platform)
    finish,         // "Identität erstellt", "OK, verstanden"
    registerKeys,   // "Identitätsprüfung wird abgeschlossen", "Abbrechen"
    openWindow,     // the open-window text, "Fenster öffnen"
    error,          // "Identitätsprüfung Deiner Zugangsdaten", the error buttons
    canceled,       // "Verifizierung abgebrochen", "Zurück", "Verifizierung erneut starten"
    verifying,      // "Verifizierung Deiner Zugangsdaten", "Verifizierungsvorgang abbrechen"
  };
  enum class ErrorButton { back, restart, checkStatus, go, logout, register_, renewal };
  struct ButtonEntry {
    ErrorButton button;
    const char* label;
  };

  // client: nullptr for HttpClient::create().
  explicit KeyManagerPageController(std::shared_ptr<HttpClient> client = nullptr);
  ~KeyManagerPageController() override;

  // --- Fields ---
  ServerResponse serverResponse;
  std::optional<KeyData> keyData;
  std::shared_ptr<ApiServer> apiServer;
  RegStatus regStatus = RegStatus::none;
  bool keyServerRequest = false;
  bool webTabIsOpen = false;
  bool showWebView = false;
  bool isForeignRedirect = true;
  std::optional<std::string> redirect;
  std::optional<std::string> urlStatus;
  std::string windowUrl;
  bool waitingForOpenWindowClick = false;
  std::shared_ptr<BrowserWindow> browserWindow;
  std::shared_ptr<MainController> mainController;

  // Pages show in a separate window on this platform.
  static constexpr bool useExternalWebView = true;

  // Limits (tests shorten them).
  std::chrono::milliseconds statusTimeout{10000};
  std::chrono::milliseconds pollInterval{1000};
  // Register/renew follow-ups started without the participant.
  int maxAutomaticFollowUps = 5;
  // Polling while the window is open ends in the error card after this many checks (15
  // minutes at one a second).
  int maxPolls = 900;

  // --- Operations ---
  // When the page is first built: the server and the page's route.
  void initController(std::shared_ptr<ApiServer> server, int routeId);
  // After the first frame, and "Verifizierung erneut starten".
  void startRegistration();
  // One status check (started, not awaited); url: else urlStatus, else the key service.
  void requestApiStatus(std::optional<std::string> url = std::nullopt);
  Task<void> _requestApiStatus(std::optional<std::string> url, unsigned generation);
  void onRegister();
  void onRenewal();
  void onLogout();
  void externalWebGoTo(const std::string& url);
  // "Fenster öffnen".
  void onOpenBrowserWindow();
  void closeBrowserWindow();
  void onCancel();
  void onUserAbort();
  // The participant closed the window.
  void onWindowCosed();
  // "OK, verstanden" and "Zurück": the home refreshes and shows alone.
  void goToIndexPage();
  // Back navigation: true when the page may close now (it closes the window and aborts);
  // in state finish it goes home instead and gives false.
  bool onWillPop();

  // --- What the page draws from ---
  Card card() const;
  std::vector<ButtonEntry> errorButtons() const;
  // "Fenster öffnen" can be pressed (an address is known).
  bool openWindowEnabled() const { return !windowUrl.empty(); }
  // The identity-created text for the server's host.
  std::string identityCreatedText() const;

  // --- Helpers (public for tests) ---
  // https, or http for localhost/127.0.0.1/[::1]; nothing else.
  static bool acceptableAddress(const std::string& url);
  // The address without its query and fragment (for log lines).
  static std::string addressForLog(const std::string& url);
  // The status record as a log line, with credential and token values as "***".
  static std::string recordForLog(const Value& record);
  // Host of an address in lower case ("" when it has none).
  static std::string hostOf(const std::string& url);

  // The steps of a status reply and of registration (public for tests).
  // Parses the reply text; false (regStatus := error) when it is not a usable record.
  bool _parseJson(const std::string& text);
  Task<void> _registerParticipant();

 private:
  void runFlow(Task<void> flow);
  void _restoreDefaultsAfterCancel();
  void _onOpenBrowserWindow();
  // What a scheduled step does when its second has passed.
  enum class FollowUp { poll, registerParticipant, renewal };
  // One step a poll interval later (at most one waits at a time).
  void schedule(FollowUp what);
  void runScheduled(FollowUp what);
  void failWith(std::string message);
  std::shared_ptr<HttpClient> client_;
  int routeId_ = 0;
  // Renewed by every start and cancel: a check or poll of an earlier round changes nothing.
  unsigned generation_ = 0;
  // The check that set keyServerRequest (only it clears it).
  unsigned requestOwner_ = 0;
  unsigned nextRequest_ = 0;
  bool pollScheduled_ = false;
  int automaticFollowUps_ = 0;
  int polls_ = 0;
};

}  // namespace zelvor
