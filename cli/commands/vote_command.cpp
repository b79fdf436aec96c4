// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/vote_command.h"

#include <unistd.h>

#include <iostream>

#include "argument_parser.h"
#include "ballot_loader.h"
#include "ballot_scale.h"
#include "cli_session.h"
#include "objects/comment_rules.h"
#include "objects/error_message.h"
#include "objects/voting.h"
#include "objects/voting_comment.h"
#include "objects/voting_type.h"
#include "terminal_dialogs.h"
#include "ui/voting/comment_box_controller.h"
#include "ui/voting/voting_controller.h"
#include "utils/text_value.h"

namespace zelvor::cli {

namespace {

// Splits "ID=VALUE"; the value is empty when there is no "=".
std::pair<std::string, std::string> split(const std::string& text) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) return {text, ""};
  return {text.substr(0, eq), text.substr(eq + 1)};
}

std::string ask(const std::string& question) {
  std::cerr << question << " " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer))
    throw CliError(ExitStatus::inputRefused, "Die Eingabe wurde abgebrochen.");
  return answer;
}

class Ballot {
 public:
  explicit Ballot(VotingController& c) : c_(c), voting_(*c.voting) {}

  VotingOption& option(const std::string& id) {
    if (auto* o = c_.optionById(id)) return *o;
    throw CliError(ExitStatus::inputRefused, "Diese Option gibt es in der Abstimmung nicht: " + id);
  }

  // One --option ID=VALUE.
  void set(const std::string& id, const std::string& value) {
    VotingOption& o = option(id);
    if (voting_.type == "single-choice") {
      if (value.empty() || value == "1" || value == "ja")
        c_.setVotingSingleChoice(o.id);
      else if (value != "0" && value != "nein")
        refuseValue(value, "1 (gewählt)");
      return;
    }
    if (VotingType::isMultipleChoice(voting_.type)) {
      const bool chosen = value.empty() || value == "1" || value == "ja";
      if (!chosen && value != "0" && value != "nein") refuseValue(value, "1 (gewählt) oder 0");
      if (!c_.setVotingMultiple(o.id, chosen))
        throw CliError(ExitStatus::inputRefused, std::string(VotingController::kTooManyOptions) +
                                                     std::to_string(c_.requestedVotesCount()));
      return;
    }
    const auto parsed = BallotScale::parse(voting_.type, value);
    if (!parsed) refuseValue(value, BallotScale::describe(voting_.type));
    c_.setVotingValued(o.id, *parsed);
  }

  // A comment on one option (ID=TEXT) or on the whole voting.
  void comment(VotingComment& box, const std::string& text) {
    const auto limit =
        voting_.commentRules ? CommentBoxController::limitOf(voting_.commentRules->maxLength) : std::nullopt;
    if (limit && characterCount(text) > *limit)
      throw CliError(ExitStatus::inputRefused,
                     "Der Kommentar ist länger als " + std::to_string(*limit) + " Zeichen.");
    box.text = text;
    box.open = !text.empty() || box.requested;
  }
  void optionComment(const std::string& id, const std::string& text) {
    VotingOption& o = option(id);
    if (!CommentBoxController::hasOptionBox(voting_, o) || !o.comment)
      throw CliError(ExitStatus::inputRefused,
                     "Zu dieser Option nimmt die Abstimmung keinen Kommentar: " + id);
    comment(*o.comment, text);
  }
  void votingComment(const std::string& text) {
    if (!CommentBoxController::hasVotingBox(voting_) || !voting_.votingComment)
      throw CliError(ExitStatus::inputRefused, "Diese Abstimmung nimmt keinen Kommentar zur Abstimmung.");
    comment(*voting_.votingComment, text);
  }

  // Asks option by option on the terminal.
  void interactive() {
    std::cerr << voting_.title << "\n" << c_.votingTileTitle() << std::endl;
    const bool single = voting_.type == "single-choice";
    if (single) {
      for (size_t i = 0; i < voting_.options.size(); ++i)
        std::cerr << "  " << i + 1 << ") " << voting_.options[i].name << std::endl;
      for (;;) {
        const std::string answer = ask("Nummer der gewählten Option (leer: keine):");
        if (answer.empty()) break;
        const size_t n = std::strtoul(answer.c_str(), nullptr, 10);
        if (n >= 1 && n <= voting_.options.size()) {
          c_.setVotingSingleChoice(voting_.options[n - 1].id);
          break;
        }
        std::cerr << "Bitte eine Nummer von 1 bis " << voting_.options.size() << "." << std::endl;
      }
    }
    for (auto& o : voting_.options) {
      if (!single) askValue(o);
      if (voting_.commentRules && CommentBoxController::hasOptionBox(voting_, o) && o.comment) {
        const auto box = CommentBoxController::forOption(*voting_.commentRules, o);
        askComment(*o.comment, "Kommentar zu \"" + o.name + "\"" + (box.toggleable ? "" : " (erwünscht)") +
                                   " (leer: keiner):");
      }
    }
    if (CommentBoxController::hasVotingBox(voting_) && voting_.votingComment)
      askComment(*voting_.votingComment, "Kommentar zur Abstimmung (leer: keiner):");
  }

 private:
  [[noreturn]] void refuseValue(const std::string& value, const std::string& allowed) {
    throw CliError(
        ExitStatus::inputRefused,
        "Der Wert \"" + value + "\" ist für diese Abstimmung nicht möglich (möglich: " + allowed + ").");
  }
  void askValue(VotingOption& o) {
    const bool multiple = VotingType::isMultipleChoice(voting_.type);
    const std::string hint =
        multiple ? "wählen? [ja/nein]" : "(" + BallotScale::describe(voting_.type) + "; leer: keine Angabe)";
    for (;;) {
      std::string answer = ask(o.name + " " + hint + ":");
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
  void askComment(VotingComment& box, const std::string& question) {
    for (;;) {
      try {
        comment(box, ask(question));
        return;
      } catch (const CliError& e) {
        std::cerr << e.what() << std::endl;
      }
    }
  }

  VotingController& c_;
  Voting& voting_;
};

}  // namespace

std::string VoteCommand::name() const {
  return "vote";
}
std::string VoteCommand::synopsis() const {
  return "vote VOTING [--option ID=WERT …] [--option-comment ID=TEXT …] [--comment TEXT] [--event E] [--yes]";
}
std::string VoteCommand::description() const {
  return "Füllt den Stimmzettel einer offenen Abstimmung aus und sendet ihn signiert. Ohne --option\n"
         "wird Option für Option am Terminal gefragt, mit den Werten der Skala und den Grenzen der\n"
         "Abstimmung. Ist der Stimmzettel unvollständig, wird wie im Desktop-Client nachgefragt\n"
         "(--yes sendet trotzdem). Ein bestätigter Stimmzettel hinterlässt einen Beleg (receipts).";
}
std::set<std::string> VoteCommand::valueOptions() const {
  return {"--option", "--option-comment", "--comment", "--event", "--server"};
}
std::string VoteCommand::optionHelp() const {
  return "  --option ID=WERT   Wert einer Option: bei Widerstand eine Zahl der Skala oder\n"
         "                     \"enthaltung\", bei Ja/Nein \"ja\", \"nein\", \"enthaltung\", bei Auswahl\n"
         "                     1 (gewählt) oder 0; mehrfach angeben\n"
         "  --option-comment ID=TEXT  Kommentar zu einer Option\n"
         "  --comment TEXT     Kommentar zur ganzen Abstimmung\n";
}

ExitStatus VoteCommand::run(CliSession& session, const ArgumentParser& args) {
  const auto c = BallotLoader::open(session, args.positionals().at(0));
  Voting& voting = *c->voting;
  if (!c->account)
    throw CliError(
        ExitStatus::inputRefused,
        "Für diese Veranstaltung hat das Profil keine Zugangsdaten. Löse zuerst einen Teilnahmecode ein: "
        "zelvor-cli redeem LOTCODE");
  if (voting.status != "open")
    throw CliError(ExitStatus::inputRefused,
                   "Die Abstimmung ist nicht geöffnet (Status: " + voting.status + ").");
  if (!c->canSend())
    throw CliError(ExitStatus::inputRefused, "Diesen Stimmzettel kann der Client nicht ausfüllen.");

  Ballot ballot(*c);
  const auto options = args.values("--option");
  if (options.empty()) {
    if (!::isatty(STDIN_FILENO))
      throw CliError(ExitStatus::usage, "Ohne Terminal werden die Stimmen mit --option ID=WERT angegeben.");
    ballot.interactive();
  } else {
    for (const auto& entry : options) {
      const auto [id, value] = split(entry);
      ballot.set(id, value);
    }
  }
  for (const auto& entry : args.values("--option-comment")) {
    const auto [id, text] = split(entry);
    ballot.optionComment(id, text);
  }
  if (const auto text = args.value("--comment")) ballot.votingComment(*text);

  Task<bool> send = c->sendVotes(true);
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
  return ExitStatus::ok;
}

}  // namespace zelvor::cli
