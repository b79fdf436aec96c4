// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "terminal_text.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  // The profile is unlocked first; the return value is not used here.
  session.unlockProfile();
  const auto server = session.server();
  // The positional argument names the event; session.votings returns that event with its votings.
  const auto event = session.votings(server, args.positionals().at(0));
  // account is null when the profile has no credentials for the event; then "credentials" is false
  // and no voting counts as voted.
  const auto account = session.accountFor(server, event->id);
  // The event is remembered before any output, in both modes.
  session.rememberEvent(event->id);
  if (args.flag("--json")) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& v : event->votings)
      list.push_back({{"id", v->id},
                      {"title", v->title},
                      {"type", v->type},
                      {"status", v->status},
                      {"voted", account && account->isVoted(v->id)}});
    std::cout << TerminalText::json({{"event", event->id},
                                     {"name", event->name},
                                     {"credentials", account != nullptr},
                                     {"votings", list}})
              << std::endl;
    return ExitStatus::ok;
  }
  std::cout << TerminalText::plain(event->name) << " (" << TerminalText::plain(event->id) << ")" << std::endl;
  // Without credentials the event is still listed in full; only the hint to redeem a lot code is
  // added.
  if (!account)
    std::cout << "Keine Zugangsdaten: abstimmen erst nach \"zelvor-cli redeem LOTCODE\"." << std::endl;
  for (const auto& v : event->votings) {
    std::cout << "  " << TerminalText::plain(v->id) << "  " << TerminalText::plain(v->title) << "  ["
              << TerminalText::plain(v->type) << ", " << TerminalText::plain(v->status) << "]";
    // The "abgestimmt" mark comes from the account, so it can only appear when credentials exist.
    if (account && account->isVoted(v->id)) std::cout << "  abgestimmt";
    std::cout << std::endl;
  }
  return ExitStatus::ok;
}

}  // namespace

Command votingsCommand() {
  return {
      .name = "votings",
      .synopsis = "votings EVENT [--server URL] [--json]",
      .description =
          "Listet die Abstimmungen einer Veranstaltung mit Art und Status; \"abgestimmt\" markiert die,\n"
          "für die das Profil einen bestätigten Stimmzettel gesendet hat. Die Veranstaltung gilt danach\n"
          "für show, vote, results und receipts.",
      .valueOptions = {"--server"},
      .flags = {"--json"},
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
