// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "argument_parser.h"
#include "cli_error.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "lot_code_redemption.h"
#include "objects/api_server.h"
#include "terminal_text.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.unlockProfile();
  const auto server = session.server();
  const std::string eventId = session.eventId();
  std::string code = args.positionals().at(0);
  // With "-" the code is read as one line from standard input instead of from the command line.
  if (code == "-") code = CliSession::standardInputLine("Kein Teilnahmecode auf der Standardeingabe.");
  // Redemption runs through LotCodeRedemption with the session, server and event resolved above;
  // the confirmation below is reached only when it returns normally.
  LotCodeRedemption::redeem(session, server, eventId, code);
  // The confirmation names the event the code was redeemed for, not the code itself.
  std::cout << "Teilnahmecode eingelöst: Veranstaltung " << TerminalText::plain(eventId) << std::endl;
  return ExitStatus::ok;
}

}  // namespace

Command redeemCommand() {
  return {
      .name = "redeem",
      .synopsis = "redeem LOTCODE|- [--event E] [--server URL]",
      .description =
          "Löst einen Teilnahmecode für eine Veranstaltung ein (wie \"Anmelden\" im Desktop-Client).\n"
          "Muster und Prüfziffern der Veranstaltung werden vorher geprüft; ersetzt der Code gültige\n"
          "Zugangsdaten, wird nachgefragt (--yes bestätigt). Mit \"-\" wird der Code als eine Zeile\n"
          "von der Standardeingabe gelesen und erscheint so nicht in der Prozessliste.",
      .valueOptions = {"--event", "--server"},
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
