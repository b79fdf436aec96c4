// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/account.h"
#include "objects/wallet.h"
#include "path_file_chooser.h"
#include "terminal_text.h"
#include "ui/wallet/import_controller.h"
#include "unlock_navigator.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.openStores();
  // openPath must be set before the load runs, since _loadWalletFile takes no path argument.
  session.files()->openPath = args.positionals().at(0);
  auto controller = ControllerRegistry::instance().put(std::make_shared<ImportController>());
  controller->initController(0);
  Task<void> load = controller->_loadWalletFile();
  CliSession::run(std::move(load));
  // Password errors recorded by the navigator while unlocking are raised first, before the
  // controller's error text is looked at.
  session.navigator()->rethrowPasswordError();
  if (controller->errorText) {
    // The wrong-file text is replaced by a CLI wording; any other error text is passed on as it
    // is.
    const std::string text = *controller->errorText == ImportController::kWrongFile
                                 ? "Die Datei enthält kein lesbares Benutzerprofil."
                                 : *controller->errorText;
    throw CliError(ExitStatus::failure, text);
  }
  const auto mc = session.mainController();
  // The import counts only when the main controller's wallet is the very object the import
  // controller loaded; otherwise an unlock error gives wrongPassword and anything else a generic
  // failure.
  if (!mc->wallet || !controller->wallet || mc->wallet != controller->wallet) {
    if (session.navigator()->unlockError)
      throw CliError(ExitStatus::wrongPassword, *session.navigator()->unlockError);
    throw CliError(ExitStatus::failure, "Die Datei konnte nicht gelesen werden.");
  }
  std::cout << "Das Benutzerprofil \"" << TerminalText::plain(mc->wallet->wallet->name)
            << "\" wurde importiert." << std::endl;
  return ExitStatus::ok;
}

}  // namespace

Command importCommand() {
  return {
      .name = "import",
      .synopsis = "import FILE [--password-fd N]",
      .description =
          "Liest ein exportiertes Benutzerprofil aus der Datei, entsperrt es mit seinem Passwort und\n"
          "speichert es (mit seinen Belegen) auf diesem Gerät. Ein gleichnamig gespeichertes Profil wird\n"
          "vorher als \"…-ersetzt.txt\" im Datenordner gesichert.",
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
