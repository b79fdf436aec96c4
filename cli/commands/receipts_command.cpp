// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "argument_parser.h"
#include "ballot_loader.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "controller/receipt_verifier.h"
#include "objects/api_server.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "path_file_chooser.h"
#include "receipt_json.h"
#include "terminal_text.h"
#include "ui/voting/receipt_controller.h"
#include "ui/voting/voting_controller.h"
#include "utils/date_time.h"

namespace zelvor::cli {

namespace {

using Receipts = std::vector<BallotReceipt>;

// Both filters take the list by value and return the narrowed copy, so a filter can be tried on a
// list without changing it; server URLs are compared with ApiServer::sameUrl, not as raw text.
Receipts onServer(Receipts receipts, const std::string& url) {
  std::erase_if(receipts, [&](const BallotReceipt& r) { return !ApiServer::sameUrl(r.serverUrl, url); });
  return receipts;
}
Receipts ofEvent(Receipts receipts, const std::string& eventId) {
  std::erase_if(receipts, [&](const BallotReceipt& r) { return r.eventId != eventId; });
  return receipts;
}

// Later first by the moment it names (dates carry their offset); a date that cannot be read
// sorts after every readable one, by its text.
bool later(const BallotReceipt& a, const BallotReceipt& b) {
  // The key is (readable, microseconds, text); comparing with > puts readable dates before
  // unreadable ones and later moments first, and breaks ties by the date text in descending order.
  // Unreadable dates all get 0 as their moment, so only their text orders them.
  const auto key = [](const BallotReceipt& r) {
    const auto when = DateTime::fromIso8601(r.date);
    return std::make_tuple(when.has_value(), when ? when->epochMicros() : 0, r.date);
  };
  return key(a) > key(b);
}

// Every receipt is verified; a single failed check makes the exit status receiptInvalid while the
// rest are still listed, and an empty list exits ok.
ExitStatus list(const Receipts& receipts, bool json) {
  nlohmann::json entries = nlohmann::json::array();
  bool allValid = true;
  for (const auto& r : receipts) {
    const auto check = ReceiptVerifier::verify(r);
    allValid = allValid && check.ok();
    if (json)
      entries.push_back(ReceiptJson::of(r, check));
    else
      std::cout << TerminalText::plain(r.votingId) << "  (" << TerminalText::plain(r.eventId) << ", "
                << TerminalText::plain(r.date) << ")  " << ReceiptController::checkLine(check) << "\n";
  }
  if (json) std::cout << TerminalText::json({{"receipts", entries}}) << "\n";
  if (!json && receipts.empty()) std::cout << "Keine Belege gespeichert.\n";
  std::cout << std::flush;
  return allValid ? ExitStatus::ok : ExitStatus::receiptInvalid;
}

// The voting as its ballot page knows it (type, option names), from the receipt's server; the
// bare voting when that cannot be asked, so the receipts are still shown and verified.
std::shared_ptr<Voting> votingOf(CliSession& session, const BallotReceipt& receipt) {
  // Only CliError is caught: when the server or ballot cannot be reached, a warning goes to stderr
  // and the bare voting is used instead; other exceptions pass through.
  try {
    const auto server = session.serverAt(receipt.serverUrl);
    return BallotLoader::open(session, server, receipt.eventId, receipt.votingId)->voting;
  } catch (const CliError& e) {
    std::cerr << "Ohne den Server sind die Namen der Optionen und Werte nicht verfügbar: "
              << TerminalText::lines(e.what()) << std::endl;
  }
  // The bare voting carries only the receipt's voting id, so the page has no option names to show.
  auto bare = std::make_shared<Voting>();
  bare->id = receipt.votingId;
  return bare;
}

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.unlockProfile();
  const auto mc = session.mainController();
  // Receipts are read from the profile's box, so both the user box and its box must exist.
  if (!mc->userBox || !mc->userBox->box)
    throw CliError(ExitStatus::failure, "Der Datenspeicher des Benutzerprofils kann nicht geöffnet werden.");
  Receipts all = ReceiptStore(mc->userBox->box).all();
  const auto givenServer = args.value("--server");
  const auto givenEvent = args.value("--event");
  // --server and --event narrow the list before either branch, so they apply to the whole list and
  // to a single voting alike.
  if (givenServer) all = onServer(std::move(all), *givenServer);
  if (givenEvent) all = ofEvent(std::move(all), *givenEvent);
  const bool json = args.flag("--json");
  if (args.positionals().empty()) {
    // The whole list: only what is given explicitly narrows it, not what was used last.
    if (args.value("--save"))
      throw CliError(ExitStatus::usage, "--save braucht eine Abstimmung: receipts VOTING --save FILE");
    return list(all, json);
  }

  // One voting: of the event used last when it has receipts of it, else of any event; the
  // latest sent decides which server and event are shown.
  const std::string votingId = args.positionals().at(0);
  Receipts found;
  // Receipts are matched by exact voting id.
  for (const auto& r : all)
    if (r.votingId == votingId) found.push_back(r);
  // The last chosen event narrows the matches only when --event was not given and it would leave
  // at least one receipt; the test runs on a copy, so found stays intact if it fails.
  if (!givenEvent)
    if (const auto last = session.chosenEventId(); last && !ofEvent(found, *last).empty())
      found = ofEvent(std::move(found), *last);
  if (found.empty()) throw CliError(ExitStatus::notFound, std::string(ReceiptController::kNoReceipt));
  // stable_sort keeps the store's order among receipts with equal keys, so the front is the latest
  // sent and repeated runs pick the same one.
  std::stable_sort(found.begin(), found.end(), later);
  const BallotReceipt& latest = found.front();
  // These are the distinct (server, event) pairs among the matches; more than one gets a warning
  // on stderr naming where the latest receipt lies.
  std::set<std::pair<std::string, std::string>> places;
  for (const auto& r : found) places.insert({r.serverUrl, r.eventId});
  if (places.size() > 1)
    std::cerr
        << "Diese Abstimmung hat Belege bei mehreren Veranstaltungen oder Servern; gezeigt werden die von "
        << TerminalText::plain(latest.eventId) << " auf " << TerminalText::plain(latest.serverUrl)
        << " (wähle mit --event E oder --server URL)." << std::endl;

  // The receipt page's controller reads, verifies and words them.
  auto page = ControllerRegistry::instance().put(std::make_shared<ReceiptController>());
  // The page gets a server and an event built only from the latest receipt's URL and id, plus the
  // voting from votingOf, which may be bare.
  page->initController(std::make_shared<ApiServer>(latest.serverUrl),
                       std::make_shared<VotingEvent>(latest.eventId), votingOf(session, latest));
  // Saving happens before the listing and reports on stderr, so stdout carries only the listing or
  // the JSON.
  if (const auto path = args.value("--save")) {
    session.files()->savePath = *path;
    Task<bool> save = page->exportReceipt(0);
    if (!CliSession::run(std::move(save)))
      throw CliError(ExitStatus::failure, std::string(ReceiptController::kFailedText) + *path);
    std::cerr << ReceiptController::kSavedText << *path << std::endl;
  }
  nlohmann::json entries = nlohmann::json::array();
  bool allValid = true;
  // The index tells the newest entry (index 0) apart from earlier ones in the plain-text heading.
  for (size_t i = 0; i < page->shown.size(); ++i) {
    const auto& shown = page->shown[i];
    // Any failed check among the shown receipts makes the exit status receiptInvalid, in both
    // output modes.
    allValid = allValid && shown.check.ok();
    if (json) {
      nlohmann::json lines = nlohmann::json::array();
      for (const auto& line : shown.lines)
        // "id" and "vote" as sent, for scripts; "option" and "value" in words, as shown.
        lines.push_back({{"id", line.optionId},
                         {"vote", line.vote ? nlohmann::json(*line.vote) : nlohmann::json(nullptr)},
                         {"option", line.option},
                         {"value", line.value},
                         {"comment", line.comment}});
      auto entry = ReceiptJson::of(shown.receipt, shown.check);
      entry["lines"] = lines;
      entry["votingComment"] = shown.votingComment;
      entries.push_back(entry);
      continue;
    }
    std::cout << (i == 0 ? ReceiptController::kLatest : ReceiptController::kEarlier) << " ("
              << TerminalText::plain(shown.dateText) << ", " << TerminalText::plain(shown.receipt.serverUrl)
              << ")\n  " << ReceiptController::checkLine(shown.check) << "\n";
    for (const auto& line : shown.lines) {
      std::cout << "  " << TerminalText::plain(line.option) << ": " << TerminalText::plain(line.value);
      if (!line.comment.empty()) std::cout << " – " << TerminalText::plain(line.comment);
      std::cout << "\n";
    }
    if (!shown.votingComment.empty())
      std::cout << "  " << ReceiptController::kVotingComment << ": "
                << TerminalText::plain(shown.votingComment) << "\n";
  }
  if (json) std::cout << TerminalText::json({{"receipts", entries}}) << "\n";
  std::cout << std::flush;
  return allValid ? ExitStatus::ok : ExitStatus::receiptInvalid;
}

}  // namespace

Command receiptsCommand() {
  return {
      .name = "receipts",
      .synopsis = "receipts [VOTING] [--event E] [--server URL] [--save FILE] [--json]",
      .description =
          "Listet die Belege der bestätigten Stimmzettel des Profils und prüft jeden erneut (ohne Netz);\n"
          "ohne VOTING alle, nur --event und --server grenzen die Liste ein.\n"
          "Mit VOTING die Belege einer Abstimmung, neuester zuerst, mit dem Gesendeten in Worten (die\n"
          "Namen der Optionen fragt es beim Server; ohne ihn die Kennungen und Zahlen). Ohne --event\n"
          "gilt die zuletzt verwendete Veranstaltung, wenn es für sie Belege gibt, sonst der zuletzt\n"
          "gesendete Beleg. --save FILE schreibt den neuesten als Datei (prüfbar mit verify-receipt).",
      .valueOptions = {"--event", "--server", "--save"},
      .flags = {"--json"},
      .optionHelp = "  --save FILE        den neuesten Beleg der Abstimmung in die Datei schreiben\n",
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
