// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/export_command.h"

#include <iostream>

#include "argument_parser.h"
#include "cli_session.h"
#include "path_file_chooser.h"
#include "ui/wallet/export_wallet.h"

namespace zelvor::cli {

std::string ExportCommand::name() const {
  return "export";
}
std::string ExportCommand::synopsis() const {
  return "export FILE [--profile NAME] [--password-fd N]";
}
std::string ExportCommand::description() const {
  return "Schreibt das Benutzerprofil in eine Datei, genau wie der Export des Desktop-Clients: der\n"
         "gespeicherte, mit dem Passwort geschützte Text und die Belege des Profils (verschlüsselt).";
}

ExitStatus ExportCommand::run(CliSession& session, const ArgumentParser& args) {
  session.unlockProfile();
  const std::string& path = args.positionals().at(0);
  session.files()->savePath = path;
  Task<bool> download = ExportWallet::download();
  if (!CliSession::run(std::move(download)))
    throw CliError(ExitStatus::failure, std::string(ExportWallet::kFailedText) + path);
  std::cout << ExportWallet::kSavedText << path << std::endl;
  return ExitStatus::ok;
}

}  // namespace zelvor::cli
