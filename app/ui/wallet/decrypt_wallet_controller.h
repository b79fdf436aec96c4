// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DecryptWalletController: the state of the page that unlocks a stored profile with its
// password; the page's result (DecryptWalletRoute) is true once the profile is unlocked.
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "utils/text_value.h"

namespace zelvor {

class Wallet;

class DecryptWalletController : public Controller {
 public:
  static constexpr const char* kLogTag = "DecryptKeysController";
  static constexpr const char* kWrongPassword = "Passwort falsch";

  DecryptWalletController();
  ~DecryptWalletController() override;

  std::shared_ptr<TextValue> pwdController = std::make_shared<TextValue>();
  std::shared_ptr<Wallet> wallet;
  std::optional<std::string> errorText;
  bool isDecrypting = false;

  // When the page is first built: the profile to unlock and the page's route (closed with the
  // result); empties the field and the error.
  void initController(std::shared_ptr<Wallet> locked, int routeId);
  // No minimum password length.
  bool allowDecrypt() const { return true; }
  // Starts unlocking with the field's text (ignored while an attempt is under way).
  void onClickDecryptWallet();
  // Overwrites and empties the password field (the page is closing).
  void wipePasswords() { pwdController->wipe(); }

  Task<void> _decryptWallet(std::string pwd);

 private:
  // The one place where this controller's flows are started.
  void runFlow(Task<void> flow);

  int routeId_ = 0;
};

}  // namespace zelvor
