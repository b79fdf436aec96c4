// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ImportController: the state of the page that reads an exported profile from a file, asks
// for its password on the unlock page and makes it the current, stored profile.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "platform/file_chooser.h"

namespace zelvor {

class MainController;
class Wallet;

class ImportController : public Controller {
 public:
  static constexpr const char* kWrongFile = "Wrong wallet file";
  static constexpr const char* kNotStored =
      "Das Benutzerprofil wurde entsperrt, konnte auf diesem Gerät aber nicht gespeichert werden.";
  static constexpr const char* kBackupFailed =
      "Das gespeicherte Benutzerprofil konnte nicht gesichert werden. Der Import wurde abgebrochen.";
  // An exported profile is a few kilobytes; a larger file is not one.
  static constexpr std::size_t kMaxFileBytes = FileChooser::kMaxOpenBytes;

  ImportController();

  std::shared_ptr<MainController> mainController;
  std::shared_ptr<Wallet> wallet;        // the profile read from the chosen file
  std::optional<std::string> errorText;  // shown on the page

  // When the page is first built: the page's route (closed with the result); no error.
  void initController(int routeId);
  // Starts an import (not awaited).
  void loadWalletFile();

  Task<void> _loadWalletFile();
  Task<void> _onWalletDecrypted(std::shared_ptr<Wallet> unlocked);

  // The export-style name under which a replaced stored profile is kept:
  // "Zelvor-{name}-{yy-MM-dd-HHmm}-ersetzt.txt".
  static std::string replacedFileName(const Wallet& stored);

 private:
  // The one place where this controller's flows are started.
  void runFlow(Task<void> flow);
  // Keeps the stored text of the profile with this id in the data folder before it is
  // replaced. True when there was nothing to keep or it was written.
  bool keepReplacedProfile(const std::string& id);
  // Adds the ballot receipts the chosen file carries to the imported profile's store.
  void _importReceipts(const Wallet& unlocked);
  // The chosen file's text, until the profile is imported (it may carry receipts).
  std::string fileText_;
  int routeId_ = 0;
  bool running_ = false;
};

}  // namespace zelvor
