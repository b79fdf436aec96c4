// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "path_file_chooser.h"
#include "ui/wallet/export_wallet.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.unlockProfile();
  const std::string& path = args.positionals().at(0);
  // The target path is set on the session's file chooser before the download runs, since
  // ExportWallet::download takes no path argument.
  session.files()->savePath = path;
  Task<bool> download = ExportWallet::download();
  // A false result from the download task ends with failure, the failure text followed by the
  // path.
  if (!CliSession::run(std::move(download)))
    throw CliError(ExitStatus::failure, std::string(ExportWallet::kFailedText) + path);
  std::cout << ExportWallet::kSavedText << path << std::endl;
  return ExitStatus::ok;
}

}  // namespace

Command exportCommand() {
  return {
      .name = "export",
      .synopsis = "export FILE [--profile NAME] [--password-fd N]",
      .description =
          "Schreibt das Benutzerprofil in eine Datei, genau wie der Export des Desktop-Clients: der\n"
          "gespeicherte, mit dem Passwort geschützte Text und die Belege des Profils (verschlüsselt).",
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
