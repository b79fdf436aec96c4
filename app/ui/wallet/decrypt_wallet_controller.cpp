// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/decrypt_wallet_controller.h"

#include "async/async.h"
#include "objects/wallet.h"
#include "platform/navigator.h"
#include "platform/platform.h"
#include "ui/routes.h"
#include "utils/crypt/secure_bytes.h"
#include "utils/crypt/utf16_units.h"
#include "utils/log.h"

namespace zelvor {

DecryptWalletController::DecryptWalletController() : Controller("DecryptWalletController") {}

// The password field is wiped when the controller goes, not only when the page closes.
DecryptWalletController::~DecryptWalletController() {
  wipePasswords();
}

void DecryptWalletController::runFlow(Task<void> flow) {
  // Bound to this controller: a flow still running when its page closes ends there.
  spawnOwned(std::move(flow));
}

// Takes the locked wallet and the route to close on success. It clears the field and any earlier
// error, then redraws.
void DecryptWalletController::initController(std::shared_ptr<Wallet> locked, int routeId) {
  wallet = std::move(locked);
  routeId_ = routeId;
  pwdController->wipe();
  errorText.reset();
  updateMe();
}

void DecryptWalletController::onClickDecryptWallet() {
  Log::d(kLogTag, "onClickDecryptWallet");
  // A second Enter or click while unlocking would close a second page.
  if (isDecrypting) return;
  // Set before the flow starts, so the page shows the unlock as under way at once.
  isDecrypting = true;
  updateMe();
  runFlow(_decryptWallet(pwdController->text()));
}

// pwd is taken by value, so this coroutine owns the copy and can wipe it after conversion.
Task<void> DecryptWalletController::_decryptWallet(std::string pwd) {
  // Keeps the controller alive until the coroutine ends, even if the page closes meanwhile.
  auto self = weak_from_this().lock();
  errorText.reset();
  auto units = utf16Units(pwd);
  // Overwrites the plain copy of the password as soon as it has been converted to UTF-16 units.
  detail::secureWipe(pwd.data(), pwd.size());
  // A missing wallet, a password that is not valid UTF-8 and a failed decryption all count as a
  // wrong password.
  const bool ok = wallet && units && wallet->decryptAccounts(*units);
  if (ok) {
    isDecrypting = false;
    auto nav = Platform::instance().navigator;
    // Closes the page with true only if it is still on top. Otherwise only the flag is reset and
    // the page redrawn.
    if (nav && nav->currentRouteId() == routeId_) {
      nav->pop<DecryptWalletRoute>(true);
    } else {
      Log::w(kLogTag, "_decryptKeys: the page is no longer on top; not closed");
      updateMe();
    }
    co_return;
  }
  Log::e(kLogTag, "_decryptKeys: FAILS");
  errorText = kWrongPassword;
  isDecrypting = false;
  updateMe();
}

}  // namespace zelvor
