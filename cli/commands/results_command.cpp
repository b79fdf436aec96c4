// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "terminal_text.h"
#include "ui/voting/option_result_view.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.unlockProfile();
  const auto server = session.server();
  // The event's votings are fetched for the chosen server and event, and votingOf picks the one
  // named by the positional argument.
  const auto event = session.votings(server, session.eventId());
  const auto voting = CliSession::votingOf(*event, args.positionals().at(0));
  // Only a closed or finished voting has a result; any other status is refused with inputRefused,
  // and the status is quoted in the message.
  if (voting->status != "closed" && voting->status != "finished")
    throw CliError(ExitStatus::inputRefused,
                   "Für diese Abstimmung gibt es noch kein Ergebnis (Status: " + voting->status + ").");
  // JSON output carries, for each option, the marker label, the winner flag, the vote and
  // abstention lines and the chart columns as value/count pairs, then returns.
  if (args.flag("--json")) {
    nlohmann::json options = nlohmann::json::array();
    for (const auto& option : voting->options) {
      const auto marker = OptionResultView::marker(*voting, option);
      nlohmann::json counts = nlohmann::json::array();
      for (const auto& column : OptionResultView::chart(*voting, option))
        counts.push_back({{"value", column.value}, {"count", column.count}});
      options.push_back({{"id", option.id},
                         {"name", option.name},
                         {"marker", marker.label},
                         {"winner", marker.winner},
                         {"votes", OptionResultView::votesLine(*voting, option)},
                         {"abstentions", OptionResultView::abstentionsLine(*voting, option)},
                         {"chart", counts}});
    }
    std::cout << TerminalText::json({{"id", voting->id},
                                     {"title", voting->title},
                                     {"type", voting->type},
                                     {"status", voting->status},
                                     {"participants", OptionResultView::participantsLine(*voting)},
                                     {"invalid", OptionResultView::invalidLine(*voting)},
                                     {"options", options}})
              << std::endl;
    return ExitStatus::ok;
  }
  // Plain text starts with the title, id and status, then the summary lines for participants and
  // invalid ballots.
  std::cout << TerminalText::plain(voting->title) << " (" << TerminalText::plain(voting->id) << ", "
            << TerminalText::plain(voting->status) << ")\n"
            << OptionResultView::kSummaryTitle << "\n"
            << "  " << TerminalText::plain(OptionResultView::participantsLine(*voting)) << "\n"
            << "  " << TerminalText::plain(OptionResultView::invalidLine(*voting)) << "\n";
  for (const auto& option : voting->options) {
    const auto marker = OptionResultView::marker(*voting, option);
    // Each option's marker label goes under a heading chosen by the voting type; a winner also
    // gets the star suffix.
    std::cout << TerminalText::plain(option.name) << " (" << TerminalText::plain(option.id) << ")\n  "
              << OptionResultView::tileTitle(voting->type) << ": " << TerminalText::plain(marker.label)
              << (marker.winner ? "  ★ meiste Stimmen" : "") << "\n";
    const std::string votes = OptionResultView::votesLine(*voting, option);
    // Vote and abstention lines are printed only when OptionResultView returns non-empty text, so
    // an option without them shows only its marker line.
    if (!votes.empty()) std::cout << "  " << TerminalText::plain(votes) << "\n";
    const std::string abstentions = OptionResultView::abstentionsLine(*voting, option);
    if (!abstentions.empty()) std::cout << "  " << TerminalText::plain(abstentions) << "\n";
  }
  // The output is flushed once here, since the lines above end with "\n" rather than std::endl.
  std::cout << std::flush;
  return ExitStatus::ok;
}

}  // namespace

Command resultsCommand() {
  return {
      .name = "results",
      .synopsis = "results VOTING [--event E] [--server URL] [--json]",
      .description =
          "Zeigt das gezählte Ergebnis einer beendeten Abstimmung wie die Ergebnisseite: Zusammenfassung,\n"
          "je Option die Stimmen, Enthaltungen, den mittleren Widerstand oder die Gewinner-Markierung.",
      .valueOptions = {"--event", "--server"},
      .flags = {"--json"},
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
