// SPDX-License-Identifier: GPL-3.0-or-later
#include "ballot_filler.h"

#include <cstdlib>
#include <iostream>

#include "ballot_scale.h"
#include "cli_error.h"
#include "objects/comment_rules.h"
#include "objects/voting.h"
#include "objects/voting_comment.h"
#include "objects/voting_type.h"
#include "terminal_text.h"
#include "ui/voting/comment_box_controller.h"
#include "ui/voting/voting_controller.h"
#include "utils/text_value.h"

namespace zelvor::cli {

namespace {

// The question goes to standard error, and the answer is one line of standard input. End of input
// throws inputRefused, which ends the command.
std::string ask(const std::string& question) {
  std::cerr << question << " " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer))
    throw CliError(ExitStatus::inputRefused, "Die Eingabe wurde abgebrochen.");
  return answer;
}

}  // namespace

BallotFiller::BallotFiller(VotingController& c) : c_(c), voting_(*c.voting) {}

VotingOption& BallotFiller::option(const std::string& id) {
  if (auto* o = c_.optionById(id)) return *o;
  throw CliError(ExitStatus::inputRefused, "Diese Option gibt es in der Abstimmung nicht: " + id);
}

// The voting type picks the rule: single-choice first, then the multiple-choice types, and any
// other type through BallotScale.
void BallotFiller::set(const std::string& id, const std::string& value) {
  VotingOption& o = option(id);
  if (voting_.type == "single-choice") {
    // An empty value, "1" or "ja" chooses the option. "0" and "nein" are accepted but change
    // nothing, and any other value is refused.
    if (value.empty() || value == "1" || value == "ja")
      c_.setVotingSingleChoice(o.id);
    else if (value != "0" && value != "nein")
      refuseValue(value, "1 (gewählt)");
    return;
  }
  if (VotingType::isMultipleChoice(voting_.type)) {
    const bool chosen = value.empty() || value == "1" || value == "ja";
    if (!chosen && value != "0" && value != "nein") refuseValue(value, "1 (gewählt) oder 0");
    // A false return from setVotingMultiple is reported as too many chosen options, and the
    // message ends with requestedVotesCount().
    if (!c_.setVotingMultiple(o.id, chosen))
      throw CliError(ExitStatus::inputRefused, std::string(VotingController::kTooManyOptions) +
                                                   std::to_string(c_.requestedVotesCount()));
    return;
  }
  const auto parsed = BallotScale::parse(voting_.type, value);
  // refuseValue never returns, so the dereference below runs only for a value the scale parsed.
  if (!parsed) refuseValue(value, BallotScale::describe(voting_.type));
  c_.setVotingValued(o.id, *parsed);
}

void BallotFiller::comment(VotingComment& box, const std::string& text) {
  // Without comment rules, or when limitOf gives no limit, a comment of any length is accepted.
  const auto limit =
      voting_.commentRules ? CommentBoxController::limitOf(voting_.commentRules->maxLength) : std::nullopt;
  if (limit && characterCount(text) > *limit)
    throw CliError(ExitStatus::inputRefused,
                   "Der Kommentar ist länger als " + std::to_string(*limit) + " Zeichen.");
  box.text = text;
  // An empty text closes the box unless the box is requested, in which case it stays open.
  box.open = !text.empty() || box.requested;
}
void BallotFiller::optionComment(const std::string& id, const std::string& text) {
  VotingOption& o = option(id);
  // The voting's rules must offer a box for this option, and the option must also carry a comment
  // record.
  if (!CommentBoxController::hasOptionBox(voting_, o) || !o.comment)
    throw CliError(ExitStatus::inputRefused, "Zu dieser Option nimmt die Abstimmung keinen Kommentar: " + id);
  comment(*o.comment, text);
}
void BallotFiller::votingComment(const std::string& text) {
  if (!CommentBoxController::hasVotingBox(voting_) || !voting_.votingComment)
    throw CliError(ExitStatus::inputRefused, "Diese Abstimmung nimmt keinen Kommentar zur Abstimmung.");
  comment(*voting_.votingComment, text);
}

void BallotFiller::interactive() {
  std::cerr << TerminalText::plain(voting_.title) << "\n"
            << TerminalText::plain(c_.votingTileTitle()) << std::endl;
  const bool single = voting_.type == "single-choice";
  if (single) {
    for (size_t i = 0; i < voting_.options.size(); ++i)
      std::cerr << "  " << i + 1 << ") " << TerminalText::plain(voting_.options[i].name) << std::endl;
    for (;;) {
      const std::string answer = ask("Nummer der gewählten Option (leer: keine):");
      if (answer.empty()) break;
      // strtoul gives 0 for text that is not a number. With 3 options, both "abc" and "4" fall
      // through to the hint, and the question is asked again.
      const size_t n = std::strtoul(answer.c_str(), nullptr, 10);
      if (n >= 1 && n <= voting_.options.size()) {
        c_.setVotingSingleChoice(voting_.options[n - 1].id);
        break;
      }
      std::cerr << "Bitte eine Nummer von 1 bis " << voting_.options.size() << "." << std::endl;
    }
  }
  // For single-choice votings only comments are asked per option; the other types ask for a value
  // first.
  for (auto& o : voting_.options) {
    if (!single) askValue(o);
    if (voting_.commentRules && CommentBoxController::hasOptionBox(voting_, o) && o.comment) {
      const auto box = CommentBoxController::forOption(*voting_.commentRules, o);
      askComment(*o.comment, "Kommentar zu \"" + TerminalText::plain(o.name) + "\"" +
                                 (box.toggleable ? "" : " (erwünscht)") + " (leer: keiner):");
    }
  }
  if (CommentBoxController::hasVotingBox(voting_) && voting_.votingComment)
    askComment(*voting_.votingComment, "Kommentar zur Abstimmung (leer: keiner):");
}

void BallotFiller::refuseValue(const std::string& value, const std::string& allowed) {
  throw CliError(
      ExitStatus::inputRefused,
      "Der Wert \"" + value + "\" ist für diese Abstimmung nicht möglich (möglich: " + allowed + ").");
}
// An empty answer leaves the option without a value. In multiple choice, "j" and "n" are also
// accepted and are mapped to "1" and "0" before set().
void BallotFiller::askValue(VotingOption& o) {
  const bool multiple = VotingType::isMultipleChoice(voting_.type);
  const std::string hint =
      multiple ? "wählen? [ja/nein]" : "(" + BallotScale::describe(voting_.type) + "; leer: keine Angabe)";
  for (;;) {
    // The question is asked outside the try, so end of input ends the command instead of being
    // reported and asked again.
    std::string answer = ask(TerminalText::plain(o.name) + " " + hint + ":");
    if (answer.empty()) return;
    if (multiple)
      answer = (answer == "ja" || answer == "j") ? "1" : (answer == "nein" || answer == "n") ? "0" : answer;
    try {
      set(o.id, answer);
      return;
    } catch (const CliError& e) {
      std::cerr << e.what() << std::endl;
    }
  }
}
void BallotFiller::askComment(VotingComment& box, const std::string& question) {
  for (;;) {
    // Only a refused comment is asked again; the end of the input ends the command, as at
    // the value prompts.
    const std::string answer = ask(question);
    try {
      comment(box, answer);
      return;
    } catch (const CliError& e) {
      std::cerr << e.what() << std::endl;
    }
  }
}

}  // namespace zelvor::cli
