// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_table.h"

#include "commands/commands.h"

namespace zelvor::cli {

// The order of this list is the order in which the overall help lists the synopses.
CommandTable::CommandTable()
    : commands_{profilesCommand(), createCommand(),       exportCommand(), importCommand(),
                connectCommand(),  serversCommand(),      eventsCommand(), redeemCommand(),
                votingsCommand(),  showCommand(),         voteCommand(),   resultsCommand(),
                receiptsCommand(), verifyReceiptCommand()} {}

// The pointer refers into commands_ and stays valid as long as the table exists.
const Command* CommandTable::find(const std::string& name) const {
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

namespace {

// Shared by the overall help and each command's help, so the common options are described in one
// place.
const char* kCommonOptions =
    "  --profile NAME     das Benutzerprofil, sein Name oder seine Kennung (sonst das zuletzt\n"
    "                     verwendete)\n"
    "  --password-fd N    das Passwort als eine Zeile aus dem Dateideskriptor N lesen\n"
    "                     (sonst wird es am Terminal ohne Anzeige abgefragt; nie als Argument)\n"
    "  --yes              Rückfragen mit Ja beantworten (z. B. unvollständiger Stimmzettel)\n"
    "  --verbose          Protokollzeilen auf der Standardfehlerausgabe\n"
    "  --help             diese Hilfe\n";

const char* kEnvironment =
    "Umgebung: ZELVOR_DATA_DIR (Datenordner, sonst ~/.ZelvorClient), ZELVOR_CA_FILE,\n"
    "ZELVOR_SERVER_LIST_URL. Läuft der Desktop-Client auf demselben Datenordner, wird jeder Befehl\n"
    "mit Exit-Status 3 abgelehnt.\n";

}  // namespace

std::string CommandTable::overallHelp() const {
  std::string text =
      "Aufruf: zelvor-cli BEFEHL [ARGUMENTE] [OPTIONEN]\n\n"
      "Zelvor Vote ohne Bildschirm: dieselben Profile und Daten wie der Desktop-Client.\n\n"
      "Befehle:\n";
  for (const auto& c : commands_) text += "  " + c.synopsis + "\n";
  text += "\n\"zelvor-cli BEFEHL --help\" beschreibt einen Befehl.\n\nOptionen aller Befehle:\n";
  text += kCommonOptions;
  text += "\n";
  text += kEnvironment;
  text += "\n" + exitStatusTable();
  return text;
}

// The command's own optionHelp comes first; the --server, --event and --json lines are added only
// when the command declares those options, so each command describes them the same way; then come
// the common options and the exit-status table.
std::string CommandTable::commandHelp(const Command& command) {
  std::string text = "Aufruf: zelvor-cli " + command.synopsis + "\n\n" + command.description + "\n\n";
  text += "Optionen:\n" + command.optionHelp;
  if (command.valueOptions.count("--server"))
    text += "  --server URL       der Server (sonst der zuletzt mit connect verbundene)\n";
  if (command.valueOptions.count("--event"))
    text += "  --event EVENT      die Veranstaltung (sonst die zuletzt verwendete)\n";
  if (command.flags.count("--json"))
    text += "  --json             eine JSON-Ausgabe auf der Standardausgabe\n";
  text += kCommonOptions;
  text += "\n" + exitStatusTable();
  return text;
}

}  // namespace zelvor::cli
