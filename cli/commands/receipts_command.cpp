// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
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
#include "ui/voting/receipt_controller.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.unlockProfile();
  const auto mc = session.mainController();
  if (!mc->userBox || !mc->userBox->box)
    throw CliError(ExitStatus::failure, "Der Datenspeicher des Benutzerprofils kann nicht geöffnet werden.");
  auto all = ReceiptStore(mc->userBox->box).all();
  const bool json = args.flag("--json");
  if (args.positionals().empty()) {
    if (args.value("--save"))
      throw CliError(ExitStatus::usage, "--save braucht eine Abstimmung: receipts VOTING --save FILE");
    nlohmann::json list = nlohmann::json::array();
    bool allValid = true;
    for (const auto& r : all) {
      const auto check = ReceiptVerifier::verify(r);
      allValid = allValid && check.ok();
      if (json) {
        list.push_back({{"server", r.serverUrl},
                        {"event", r.eventId},
                        {"voting", r.votingId},
                        {"date", r.date},
                        {"valid", check.ok()},
                        {"message", check.message}});
      } else {
        std::cout << r.votingId << "  (" << r.eventId << ", " << r.date << ")  " << check.message << "\n";
      }
    }
    if (json) std::cout << nlohmann::json{{"receipts", list}}.dump(2) << "\n";
    if (!json && all.empty()) std::cout << "Keine Belege gespeichert.\n";
    std::cout << std::flush;
    return allValid ? ExitStatus::ok : ExitStatus::receiptInvalid;
  }

  // One voting: the receipt page's controller reads, verifies and words them.
  const std::string votingId = args.positionals().at(0);
  const BallotReceipt* newest = nullptr;
  for (const auto& r : all)
    if (r.votingId == votingId && (!args.value("--event") || r.eventId == *args.value("--event")))
      newest = &r;
  if (!newest) throw CliError(ExitStatus::notFound, std::string(ReceiptController::kNoReceipt));
  auto voting = std::make_shared<Voting>();
  voting->id = votingId;
  auto page = ControllerRegistry::instance().put(std::make_shared<ReceiptController>());
  page->initController(std::make_shared<ApiServer>(newest->serverUrl),
                       std::make_shared<VotingEvent>(newest->eventId), voting);
  if (const auto path = args.value("--save")) {
    session.files()->savePath = *path;
    Task<bool> save = page->exportReceipt(0);
    if (!CliSession::run(std::move(save)))
      throw CliError(ExitStatus::failure, std::string(ReceiptController::kFailedText) + *path);
    std::cerr << ReceiptController::kSavedText << *path << std::endl;
  }
  nlohmann::json list = nlohmann::json::array();
  bool allValid = true;
  for (size_t i = 0; i < page->shown.size(); ++i) {
    const auto& shown = page->shown[i];
    allValid = allValid && shown.check.ok();
    if (json) {
      nlohmann::json lines = nlohmann::json::array();
      for (const auto& line : shown.lines)
        lines.push_back({{"option", line.option}, {"value", line.value}, {"comment", line.comment}});
      list.push_back({{"server", shown.receipt.serverUrl},
                      {"event", shown.receipt.eventId},
                      {"voting", shown.receipt.votingId},
                      {"date", shown.receipt.date},
                      {"valid", shown.check.ok()},
                      {"message", shown.check.message},
                      {"lines", lines},
                      {"votingComment", shown.votingComment}});
      continue;
    }
    std::cout << (i == 0 ? ReceiptController::kLatest : ReceiptController::kEarlier) << " (" << shown.dateText
              << ", " << shown.receipt.serverUrl << ")\n  " << shown.check.message << "\n";
    for (const auto& line : shown.lines) {
      std::cout << "  " << line.option << ": " << line.value;
      if (!line.comment.empty()) std::cout << " – " << line.comment;
      std::cout << "\n";
    }
    if (!shown.votingComment.empty())
      std::cout << "  " << ReceiptController::kVotingComment << ": " << shown.votingComment << "\n";
  }
  if (json) std::cout << nlohmann::json{{"receipts", list}}.dump(2) << "\n";
  std::cout << std::flush;
  return allValid ? ExitStatus::ok : ExitStatus::receiptInvalid;
}

}  // namespace

Command receiptsCommand() {
  return {
      .name = "receipts",
      .synopsis = "receipts [VOTING] [--event E] [--server URL] [--save FILE] [--json]",
      .description =
          "Listet die Belege der bestätigten Stimmzettel des Profils und prüft jeden erneut (ohne Netz).\n"
          "Mit VOTING die Belege einer Abstimmung, neuester zuerst, mit dem Gesendeten in Worten;\n"
          "--save FILE schreibt den neuesten als Datei (prüfbar mit verify-receipt).",
      .valueOptions = {"--event", "--server", "--save"},
      .flags = {"--json"},
      .optionHelp = "  --save FILE        den neuesten Beleg der Abstimmung in die Datei schreiben\n",
      .maxArguments = 1,
      .run = run,
  };
}

}  // namespace zelvor::cli
