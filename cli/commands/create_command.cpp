// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "controller/controller_registry.h"
#include "password_reader.h"
#include "ui/wallet/create_wallet_controller.h"
#include "utils/text_value.h"

namespace zelvor::cli {

namespace {

// A new profile is created through the desktop's creation-page controller, with the name, password
// and repetition filled into its text controllers before its own rule decides whether to go on.
ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.openStores();
  auto controller = ControllerRegistry::instance().put(std::make_shared<CreateWalletController>());
  controller->initController(0);
  controller->nameController->setText(args.positionals().at(0));
  std::string pwd = session.passwords().read("Passwort für das neue Profil: ");
  // With --password-fd only one line is read, so the repetition is the same text; on the terminal
  // the password is asked for a second time.
  std::string repeat = args.value("--password-fd") ? pwd : session.passwords().read("Passwort wiederholen: ");
  controller->pwdController->setText(pwd);
  controller->pwdRepeatController->setText(repeat);
  // The local copies are wiped once the controller's fields hold the texts; from here the
  // passwords live only in the controller until wipePasswords.
  PasswordReader::wipe(pwd);
  PasswordReader::wipe(repeat);
  // The creation page's own rule decides; here it only says why in words.
  if (!controller->allowEncrypt()) {
    // Matching passwords mean the refusal is reported as a name problem; differing ones are
    // reported as a mismatch.
    const bool same = controller->pwdController->text() == controller->pwdRepeatController->text();
    // The fields are wiped before the throw, so no password text stays in the controller after a
    // refusal.
    controller->wipePasswords();
    throw CliError(ExitStatus::inputRefused, same ? "Der Name des Profils braucht mindestens zwei Zeichen."
                                                  : "Die Passwörter stimmen nicht überein.");
  }
  Task<void> create = controller->onClickEncryptKeys();
  CliSession::run(std::move(create));
  controller->wipePasswords();
  // Both flags are read after the task has run: a wallet not marked as created, or any fatal
  // error, ends with failure.
  if (!controller->walletCreated || controller->fatalError)
    throw CliError(ExitStatus::failure, "Das Benutzerprofil konnte nicht angelegt werden.");
  std::cout << "Das Benutzerprofil \"" << args.positionals().at(0) << "\" wurde angelegt." << std::endl;
  return ExitStatus::ok;
}

}  // namespace

Command createCommand() {
  return {
      .name = "create",
      .synopsis = "create NAME [--password-fd N]",
      .description =
          "Legt ein neues Benutzerprofil an (neue Schlüssel, mit dem Passwort geschützt) und macht es\n"
          "zum aktuellen Profil. Das Passwort wird am Terminal zweimal ohne Anzeige abgefragt oder als\n"
          "eine Zeile aus dem Dateideskriptor N gelesen.",
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
