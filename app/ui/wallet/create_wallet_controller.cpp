// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/create_wallet_controller.h"

#include <stdexcept>

#include "async/async.h"
#include "controller/main_controller.h"
#include "objects/account.h"
#include "objects/mode.h"
#include "objects/wallet.h"
#include "platform/navigator.h"
#include "platform/platform.h"
#include "ui/routes.h"
#include "utils/crypt/utf16_units.h"
#include "utils/log.h"

namespace zelvor {

CreateWalletController::CreateWalletController()
    : Controller("CreateWalletController"), mainController(MainController::to()) {}

CreateWalletController::~CreateWalletController() {
  wipePasswords();
}

void CreateWalletController::runFlow(Task<void> flow) {
  // Bound to this controller: a flow still running when its page closes ends there.
  spawnOwned(std::move(flow));
}

void CreateWalletController::initController(int routeId) {
  routeId_ = routeId;
  nameController->clear();
  pwdController->wipe();
  pwdRepeatController->wipe();
  walletCreated = false;
}

bool CreateWalletController::allowEncrypt() const {
  return pwdController->text() == pwdRepeatController->text() && !isCreating &&
         characterCount(nameController->text()) >= 2;
}

Task<void> CreateWalletController::onClickEncryptKeys() {
  if (!allowEncrypt()) co_return;
  isCreating = true;
  updateMe();
  // Keep this controller alive while the page may close under the running creation.
  auto self = weak_from_this().lock();
  co_await _createAndEncryptWallet(pwdController->text());
  isCreating = false;
  updateMe();
}

void CreateWalletController::setWallet(std::shared_ptr<Wallet> w) {
  if (mainController) mainController->wallet = std::move(w);
}

void CreateWalletController::onFinish() {
  auto nav = Platform::instance().navigator;
  if (!nav) return;
  // This page closes with its result (the home redraws on it), and so does every page still
  // above the home: the home stays with its state. Without a home below, the home becomes the
  // only page.
  if (routeId_ != 0 && nav->currentRouteId() == routeId_) nav->pop<CreateWalletRoute>(true);
  if (!nav->popTo<IndexRoute>()) nav->replaceAll<IndexRoute>();
}

void CreateWalletController::wipePasswords() {
  pwdController->wipe();
  pwdRepeatController->wipe();
}

Task<void> CreateWalletController::_createAndEncryptWallet(const std::string& pwd) {
  std::string steps;
  // A failed creation puts back the profile that was current before, so no half-made or
  // unsaved profile stays current.
  const std::shared_ptr<Wallet> before = mainController ? mainController->wallet : nullptr;
  auto step = [&steps](const char* line) { steps += std::string(line) + "\n"; };
  try {
    step("Create Wallet..");
    if (!mainController) throw std::runtime_error("MainController is not running");
    auto w = std::make_shared<Wallet>();
    setWallet(w);
    auto units = utf16Units(pwd);
    if (!units) throw std::runtime_error("the password is not valid UTF-8");
    w->pwdBytes = std::move(*units);
    step("Create Wallet: OK");

    step("Create Account..");
    auto account = std::make_shared<Account>(Mode::wallet);
    account->name = nameController->text();
    w->wallet = account;
    step("Create Account: OK");

    step("Create Keys...");
    if (!account->createNewKeys()) {
      Log::e(tag, "_createAndEncryptWallet: createNewKeys failed");
      fatalError = true;
      fatalErrorText.clear();
      setWallet(before);
      updateMe();
      co_return;
    }
    step("Create Keys: OK");

    step("Encrypt Keys...");
    if (!account->encryptKeys(*w->pwdBytes)) throw std::runtime_error("the keys could not be wrapped");
    step("Encrypt Keys: OK");

    step("Encrypt onWalletChanged...");
    co_await mainController->onWalletDecrypted(w);
    const bool saved = co_await mainController->onWalletChanged();
    if (!saved) throw std::runtime_error("the profile could not be stored");
    // The profile must now be in the store.
    const auto id = w->walletId();
    if (!id || !mainController->getYamlWallet(*id)) throw std::runtime_error("the profile was not saved");
    step("Encrypt onWalletChanged: OK");
    fatalError = false;
    fatalErrorText.clear();
    walletCreated = true;
  } catch (const std::exception& e) {
    const std::string text = "_createAndEncryptWallet: " + steps + e.what();
    Log::e(tag, text);
    fatalError = true;
    fatalErrorText = text;
    setWallet(before);
  }
  updateMe();
}

}  // namespace zelvor
