// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "ballot_loader.h"
#include "ballot_scale.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "objects/account.h"
#include "objects/comment_rules.h"
#include "objects/voting.h"
#include "objects/voting_type.h"
#include "terminal_text.h"
#include "ui/voting/comment_box_controller.h"
#include "ui/voting/voting_controller.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  // BallotLoader::open resolves the single positional argument to a ballot, which holds the voting
  // and the event account if there is one; the voting is then used by reference.
  const auto ballot = BallotLoader::open(session, args.positionals().at(0));
  Voting& voting = *ballot->voting;
  const bool multiple = VotingType::isMultipleChoice(voting.type);
  // limit is nullopt when the voting has no comment rules, and limitOf may also give nullopt; both
  // outputs show a length only when limit holds a value.
  const auto limit =
      voting.commentRules ? CommentBoxController::limitOf(voting.commentRules->maxLength) : std::nullopt;
  // Without an account (no credentials for the event) the voting counts as not voted.
  const bool voted = ballot->account && ballot->account->isVoted(voting.id);
  if (args.flag("--json")) {
    nlohmann::json options = nlohmann::json::array();
    for (auto& option : voting.options) {
      nlohmann::json entry{{"id", option.id}, {"name", option.name}};
      // An option's box is looked at only when comment rules exist; "requested" is the inverse of
      // toggleable, the same split the text output prints as "erwünscht" versus "möglich".
      if (voting.commentRules && CommentBoxController::hasOptionBox(voting, option)) {
        const auto box = CommentBoxController::forOption(*voting.commentRules, option);
        entry["comment"] = {{"requested", !box.toggleable}};
      }
      options.push_back(entry);
    }
    nlohmann::json out{{"id", voting.id},
                       {"title", voting.title},
                       {"type", voting.type},
                       {"status", voting.status},
                       {"voted", voted},
                       {"question", ballot->votingTileTitle()},
                       {"canSend", ballot->canSend()},
                       {"options", options}};
    // The scale key appears only for types with scale values, and maxChoices only for
    // multiple-choice types, so a script must treat both as optional.
    if (!BallotScale::values(voting.type).empty()) out["scale"] = BallotScale::values(voting.type);
    if (multiple) out["maxChoices"] = ballot->requestedVotesCount();
    // votingComment is always present as a boolean, unlike the optional keys around it.
    out["votingComment"] = CommentBoxController::hasVotingBox(voting);
    // A comment is asked for every option (mandateType 1) or for the values listed (2).
    if (voting.commentRules)
      out["commentRules"] = {{"acceptance", voting.commentRules->acceptance},
                             {"mandateType", voting.commentRules->mandateType},
                             {"mandateValues", voting.commentRules->mandateValues}};
    if (limit) out["commentMaxLength"] = *limit;
    std::cout << TerminalText::json(out) << std::endl;
    return ExitStatus::ok;
  }
  // Every text that comes from the server is passed through TerminalText::plain before it is
  // printed, here and in the option list.
  std::cout << TerminalText::plain(voting.title) << " (" << TerminalText::plain(voting.id) << ")\n"
            << "Art: " << TerminalText::plain(voting.type)
            << ", Status: " << TerminalText::plain(voting.status) << (voted ? ", abgestimmt" : "") << "\n";
  // A ballot the client cannot fill gets this notice instead of the question and scale; the
  // comment hints and the options are still listed afterwards.
  if (!ballot->canSend()) {
    std::cout << "Diesen Stimmzettel kann der Client nicht ausfüllen." << std::endl;
  } else {
    std::cout << TerminalText::plain(ballot->votingTileTitle());
    if (!BallotScale::describe(voting.type).empty())
      std::cout << " (Werte: " << BallotScale::describe(voting.type) << ")";
    std::cout << "\n";
  }
  if (CommentBoxController::hasVotingBox(voting))
    std::cout << "Kommentar zur Abstimmung möglich (--comment)\n";
  // Only mandateType 2 with a non-empty value list prints a line here; for every other mandate
  // type this section prints nothing.
  if (voting.commentRules && voting.commentRules->mandateType == 2 &&
      !voting.commentRules->mandateValues.empty()) {
    std::cout << "Kommentar zur Option erwünscht bei den Werten:";
    for (const int64_t v : voting.commentRules->mandateValues) std::cout << " " << v;
    std::cout << "\n";
  }
  if (limit) std::cout << "Kommentare höchstens " << *limit << " Zeichen\n";
  std::cout << "Optionen:\n";
  for (auto& option : voting.options) {
    std::cout << "  " << TerminalText::plain(option.id) << "  " << TerminalText::plain(option.name);
    if (voting.commentRules && CommentBoxController::hasOptionBox(voting, option)) {
      const auto box = CommentBoxController::forOption(*voting.commentRules, option);
      std::cout << (box.toggleable ? "  (Kommentar möglich)" : "  (Kommentar erwünscht)");
    }
    std::cout << "\n";
  }
  // Any status other than exactly "open" adds the hint to the results command.
  if (voting.status != "open")
    std::cout << "Die Abstimmung ist nicht geöffnet; ihr Ergebnis: zelvor-cli results "
              << TerminalText::plain(voting.id) << "\n";
  // The lines above end in "\n" rather than std::endl, so the output is flushed once here.
  std::cout << std::flush;
  return ExitStatus::ok;
}

}  // namespace

Command showCommand() {
  return {
      .name = "show",
      .synopsis = "show VOTING [--event E] [--server URL] [--json]",
      .description =
          "Zeigt eine Abstimmung wie ihren Stimmzettel: Art, Status, die Frage, die Werte der Skala\n"
          "oder wie viele Optionen gewählt werden dürfen, die Optionen mit ihren Kennungen und wo\n"
          "Kommentare möglich oder erwünscht sind (mit ihrer Höchstlänge).",
      .valueOptions = {"--event", "--server"},
      .flags = {"--json"},
      .minArguments = 1,
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
