// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/server_user_manager/server_user_manager_controller.h"

#include <utility>

#include "controller/main_controller.h"
#include "objects/api_server.h"
#include "objects/wallet.h"
#include "ui/home/index_controller.h"
#include "ui/page_navigation.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

namespace {
// Counted on the trimmed text: "  abc " trims to three characters and does not unlock "weiter".
constexpr int kMinimumCharacters = 4;
}  // namespace

// mainController is taken once, here. Each field listener's id is kept so the destructor can
// remove it.
ServerUserManagerController::ServerUserManagerController(std::shared_ptr<HttpClient> client)
    : Controller("ServerUserManagerController"), mainController(MainController::to()), client_(std::move(client)) {
  // Every change of a field redraws the page ("weiter" follows the lengths).
  fieldListener_[0] = participantIdController->addListener([this] { updateMe(); });
  fieldListener_[1] = verificationCodeController->addListener([this] { updateMe(); });
}

// Both listeners are removed before the text values can outlive this controller, and the code is
// wiped so the typed verification code is not left behind.
ServerUserManagerController::~ServerUserManagerController() {
  participantIdController->removeListener(fieldListener_[0]);
  verificationCodeController->removeListener(fieldListener_[1]);
  verificationCodeController->wipe();
}

// spawnOwned starts the flow without awaiting it, so button handlers return at once.
void ServerUserManagerController::runFlow(Task<void> flow) {
  spawnOwned(std::move(flow));
}

// The participant id is only cleared, while the verification code is wiped.
void ServerUserManagerController::initController(std::shared_ptr<ApiServer> server, int routeId) {
  Log::d(tag, "initController");
  apiServer = std::move(server);
  routeId_ = routeId;
  participantIdController->clear();
  verificationCodeController->wipe();
}

// Both trimmed fields must reach the minimum: id "abcd" with code "123" gives false.
bool ServerUserManagerController::allowManualRegister() const {
  return characterCount(SUtils::trim(participantIdController->text())) >= kMinimumCharacters &&
         characterCount(SUtils::trim(verificationCodeController->text())) >= kMinimumCharacters;
}

void ServerUserManagerController::onManualRegistration() {
  // serverResponse.waiting stays set for the whole submission, so a second press cannot start a
  // parallel one.
  if (serverResponse.waiting || !allowManualRegister()) return;
  runFlow(_onManualRegistration());
}

Task<void> ServerUserManagerController::_onManualRegistration() {
  // self keeps this controller alive across the co_awaits below.
  auto self = std::static_pointer_cast<ServerUserManagerController>(shared_from_this());
  Log::d(tag, "onManualSubmit()");
  serverResponse.waiting = true;
  updateMe();
  const auto wallet = mainController ? mainController->wallet : nullptr;
  const auto own = wallet ? wallet->wallet : nullptr;
  // Replacing serverResponse wholesale also clears the waiting flag set above.
  if (!own || !apiServer) {
    serverResponse = ServerResponse();
    serverResponse.setErrorMessage("Kein entsperrtes Benutzerprofil oder kein Server");
    updateMe();
    co_return;
  }
  // The typed values go into the one own account; a refused submission must not leave a
  // mistyped id there for the next save to store over the previous one.
  auto previousUserId = own->userId;
  // The previous values are saved first, because submitIdToServer sends whatever the own account
  // holds at that moment.
  auto previousCredential = std::move(own->credential);
  own->credential = SecureBytes(std::string_view(SUtils::trim(verificationCodeController->text())));
  own->userId = SUtils::trim(participantIdController->text());
  ServerResponse response = co_await own->submitIdToServer(apiServer, client_);
  // The code is wiped whatever the outcome.
  verificationCodeController->wipe();
  const bool ok = response.isOk("onManualRegistration");
  serverResponse = std::move(response);
  if (ok) {
    // Success counts only when a main controller exists and the wallet is saved with earlier
    // versions erased.
    const bool saved = mainController && co_await mainController->saveWallet(wallet, WalletSaver::EarlierVersions::Erase);
    if (saved) {
      own->pubKeysOnServerValid = true;
      identityCreated = true;
      if (auto index = IndexController::to()) index->updateMe();
    } else {
      // The server accepted the id, but it was not stored, so identityCreated stays false and the
      // old values return below.
      serverResponse.setErrorMessage("Das Benutzerprofil wurde inzwischen gesperrt oder gewechselt; "
                                     "die Teilnehmerkennung wurde nicht gespeichert.");
    }
  }
  // Reached after a refusal, a failed save, or a thrown-free failure; the account then holds
  // exactly its previous id and credential.
  if (!identityCreated) {
    own->userId = std::move(previousUserId);
    own->credential = std::move(previousCredential);
  }
  updateMe();
}

void ServerUserManagerController::onGoToServerUserManagerPage() {
  if (!apiServer) return;
  // The server is passed by value, so the pushed page's task holds its own reference and does not
  // capture this.
  runFlow([](std::shared_ptr<ApiServer> server) -> Task<void> {
    auto page = pushPage<KeyManagerRoute>(std::move(server));
    if (page) co_await std::move(*page);
  }(apiServer));
}

void ServerUserManagerController::goToIndexPage() {
  // The home is refreshed before navigation so it shows the new registration state.
  if (auto index = IndexController::to()) index->updateMe();
  goHomePage();
}

void ServerUserManagerController::onContinueWithoutVerification() {
  leavePage(routeId_);
}

bool ServerUserManagerController::showVerificationCard() const {
  // The card needs both a server and a non-empty key service address.
  return apiServer && !apiServer->keyManagerUrl.empty();
}

std::string ServerUserManagerController::verificationText(const std::string& host) {
  return "In Deinem aktuellen Benutzerprofil ist keine Teilnehmerkennung für den Server " + host +
         " vorhanden. Um eine solche zu erstellen, mußt Du zunächst die Identitätsprüfung durchlaufen, die der "
         "Server bereitstellt. Solltest Du bereits auf einem anderen Gerät eine Teilnehmerkennung für diesen "
         "Server erstellt haben, empfiehlt es sich, diesen Vorgang abzubrechen und das Benutzerprofil von dem "
         "anderen Gerät auf dieses zu übertragen.";
}

std::string ServerUserManagerController::automatedText(const std::string& host) {
  return "Der Server \"" + host + "\" stellt einen automatisierten Verifizierungsprozess bereit.";
}

std::string ServerUserManagerController::identityCreatedText(const std::string& host) {
  return "Deine Identität wurde erfolgreich überprüft, und es wurden neue Schlüssel für den Zugriff auf " + host +
         " erstellt. Du solltest Dein Benutzerprofil jetzt exportieren, um die erzeugten Schlüssel zu sichern. "
         "Falls Du weitere Geräte im Einsatz hast, empfiehlt es sich, das exportierte Benutzerprofil auf diese zu "
         "übertragen";
}

}  // namespace zelvor
