// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CreateWalletController: the state of the page that makes a new profile from a name and a
// password (new key pairs, first save) and makes it the current profile.
#include <memory>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "utils/text_value.h"

namespace zelvor {

class MainController;
class Wallet;

class CreateWalletController : public Controller {
 public:
  static constexpr const char* kFatalError = "Fatal Error: Can not create keys";

  CreateWalletController();
  ~CreateWalletController() override;

  std::shared_ptr<MainController> mainController;
  std::shared_ptr<TextValue> nameController = std::make_shared<TextValue>();
  std::shared_ptr<TextValue> pwdController = std::make_shared<TextValue>();
  std::shared_ptr<TextValue> pwdRepeatController = std::make_shared<TextValue>();
  bool isCreating = false;
  bool walletCreated = false;
  bool fatalError = false;
  std::string fatalErrorText;

  // When the page is first built: the page's route (closed with the result), empties the three
  // fields; walletCreated := false.
  void initController(int routeId = 0);
  // The two passwords are equal (empty ones too), no creation is under way and the name has
  // at least two characters.
  bool allowEncrypt() const;
  // Starts a flow of this controller without waiting for it (the one place where its flows are
  // started, so that they can be bound to its lifetime).
  void runFlow(Task<void> flow);
  // Creates the profile when allowEncrypt holds; otherwise does nothing.
  Task<void> onClickEncryptKeys();
  // Makes w the current profile of MainController.
  void setWallet(std::shared_ptr<Wallet> w);
  // The confirmation was read: the page closes with the result true and every page above the
  // home goes, so the home (with its state) is shown again.
  void onFinish();
  // Overwrites and empties the password fields (the page is closing).
  void wipePasswords();

  Task<void> _createAndEncryptWallet(const std::string& pwd);

 private:
  int routeId_ = 0;
};

}  // namespace zelvor
