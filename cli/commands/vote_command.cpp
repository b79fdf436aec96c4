// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <iostream>

#include "argument_parser.h"
#include "ballot_filler.h"
#include "ballot_loader.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "objects/error_message.h"
#include "objects/voting.h"
#include "terminal_dialogs.h"
#include "terminal_text.h"
#include "ui/voting/voting_controller.h"

namespace zelvor::cli {

namespace {

// Splits "ID=VALUE"; the value is empty when there is no "=".
std::pair<std::string, std::string> split(const std::string& text) {
  // Only the first "=" splits, so a value may itself contain "=": "a=b=c" gives the id "a" and the
  // value "b=c".
  const auto eq = text.find('=');
  if (eq == std::string::npos) return {text, ""};
  return {text.substr(0, eq), text.substr(eq + 1)};
}

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  const auto c = BallotLoader::open(session, args.positionals().at(0));
  Voting& voting = *c->voting;
  // Without the event's credentials nothing is filled in or sent; the message names the redeem
  // command.
  if (!c->account)
    throw CliError(
        ExitStatus::inputRefused,
        "Für diese Veranstaltung hat das Profil keine Zugangsdaten. Löse zuerst einen Teilnahmecode ein: "
        "zelvor-cli redeem LOTCODE");
  // The voting list's rule (VotingListController::onGoToVoting): a closed or finished voting
  // opens its results, every other one its ballot; the server judges the rest.
  if (voting.status == "closed" || voting.status == "finished")
    throw CliError(ExitStatus::inputRefused,
                   "Die Abstimmung ist beendet (Status: " + TerminalText::plain(voting.status) +
                       "); ihr Ergebnis: zelvor-cli results " + TerminalText::plain(voting.id));
  // A ballot the client cannot fill is refused before any value is asked for or parsed.
  if (!c->canSend())
    throw CliError(ExitStatus::inputRefused, "Diesen Stimmzettel kann der Client nicht ausfüllen.");

  // BallotFiller works on the loaded ballot; every value and comment reaches the ballot through it
  // before sendVotes.
  BallotFiller ballot(*c);
  const auto options = args.values("--option");
  if (options.empty()) {
    // Without --option the values are asked for interactively, which needs a terminal on standard
    // input; a pipe or file gets a usage error instead of being read.
    if (!::isatty(STDIN_FILENO))
      throw CliError(ExitStatus::usage, "Ohne Terminal werden die Stimmen mit --option ID=WERT angegeben.");
    ballot.interactive();
  } else {
    for (const auto& entry : options) {
      const auto [id, value] = split(entry);
      // Entries are applied in the order given; an entry without "=" passes an empty value to set.
      ballot.set(id, value);
    }
  }
  // Option comments and the voting comment are applied in both modes, after the values.
  for (const auto& entry : args.values("--option-comment")) {
    const auto [id, text] = split(entry);
    ballot.optionComment(id, text);
  }
  if (const auto text = args.value("--comment")) ballot.votingComment(*text);

  Task<bool> send = c->sendVotes(true);
  // A failed send is classed in this order: a declined confirmation, then a message containing
  // kNotStored (failure, not serverRefused), then any other server message (serverRefused), and
  // otherwise a plain failure.
  if (!CliSession::run(std::move(send))) {
    if (session.dialogs()->declined())
      throw CliError(ExitStatus::inputRefused, "Der Stimmzettel wurde nicht abgesendet.");
    if (c->errorMessage &&
        c->errorMessage->displayText.find(VotingController::kNotStored) != std::string::npos)
      throw CliError(ExitStatus::failure, VotingController::kNotStored);
    if (c->errorMessage) throw CliError(ExitStatus::serverRefused, c->errorMessage->displayText);
    throw CliError(ExitStatus::failure, "Der Stimmzettel wurde nicht abgesendet.");
  }
  std::cout << "Der Stimmzettel wurde abgesendet und vom Server bestätigt." << std::endl;
  // The ballot counts; a receipt that could not be kept is said, as the screen's notice says it.
  if (!c->receiptKept) std::cerr << "zelvor-cli: " << VotingController::kReceiptNotKept << std::endl;
  return ExitStatus::ok;
}

}  // namespace

Command voteCommand() {
  return {
      .name = "vote",
      .synopsis =
          "vote VOTING [--option ID=WERT …] [--option-comment ID=TEXT …] [--comment TEXT] [--event E] "
          "[--yes]",
      .description =
          "Füllt den Stimmzettel einer Abstimmung aus, die nicht beendet ist (wie im Desktop-Client),\n"
          "und sendet ihn signiert. Ohne --option wird Option für Option am Terminal gefragt, mit den\n"
          "Werten der Skala und den Grenzen der Abstimmung. Ist der Stimmzettel unvollständig, wird wie im "
          "Desktop-Client nachgefragt\n"
          "(--yes sendet trotzdem). Ein bestätigter Stimmzettel hinterlässt einen Beleg (receipts).",
      .valueOptions = {"--option", "--option-comment", "--comment", "--event", "--server"},
      .flags = {"--yes"},
      .optionHelp =
          "  --option ID=WERT   Wert einer Option: bei Widerstand eine Zahl der Skala oder\n"
          "                     \"enthaltung\", bei Ja/Nein \"ja\", \"nein\", \"enthaltung\", bei Auswahl\n"
          "                     1 (gewählt) oder 0; mehrfach angeben\n"
          "  --option-comment ID=TEXT  Kommentar zu einer Option\n"
          "  --comment TEXT     Kommentar zur ganzen Abstimmung\n",
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
