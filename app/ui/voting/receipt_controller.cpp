// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/receipt_controller.h"

#include <cstdio>

#include "controller/main_controller.h"
#include "controller/message_bar_controller.h"
#include "objects/api_server.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/voting_option.h"
#include "objects/voting_type.h"
#include "ui/voting/consensus_color.h"
#include "ui/wallet/save_file.h"
#include "utils/date_time.h"
#include "utils/log.h"

namespace zelvor {
ReceiptController::ReceiptController() : Controller("ReceiptController") {}

void ReceiptController::initController(std::shared_ptr<ApiServer> server_,
                                       std::shared_ptr<VotingEvent> event_, std::shared_ptr<Voting> voting_) {
  server = std::move(server_);
  event = std::move(event_);
  voting = std::move(voting_);
  // Loads at once, so shown is filled before the page builds for the first time.
  load();
}

void ReceiptController::load() {
  // Cleared first, so a repeated load replaces the list instead of adding to it.
  shown.clear();
  const auto mc = MainController::to();
  // When anything needed is missing, the page is still told to redraw, and it then shows no
  // receipt.
  if (!mc || !mc->userBox || !server || !event || !voting) {
    updateMe();
    return;
  }
  auto kept = ReceiptStore(mc->userBox->box).forVoting(server->serverUrl, event->id, voting->id);
  // The stored list is walked from its end, so its last entry lands first in shown.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    Shown s;
    s.check = ReceiptVerifier::verify(*it);
    s.dateText = dateText(it->date);
    s.lines = linesOf(*it, voting.get());
    s.votingComment = votingCommentOf(*it);
    // Moved last, after the verifier, the date and the lines have read it.
    s.receipt = std::move(*it);
    shown.push_back(std::move(s));
  }
  updateMe();
}

std::string ReceiptController::checkLine(const ReceiptVerifier::Result& check) {
  // A verified receipt shows the verifier's message as it is; a failed one puts kInvalidPrefix
  // before it.
  return check.ok() ? check.message : kInvalidPrefix + check.message;
}

std::string ReceiptController::valueInWords(std::string_view type, std::optional<int64_t> vote) {
  // A voting whose type is not known here (read without the server): the value as sent.
  if (type.empty()) return vote ? std::to_string(*vote) : "keine Angabe";
  // Multiple-choice types are recognised through VotingType, whatever count the type carries.
  const bool choice = type == "single-choice" || VotingType::isMultipleChoice(std::string(type));
  if (!vote) return choice ? "nicht gewählt" : "keine Angabe";
  // Abstention is tested before the choice words, so -100 reads "Enthaltung" for every known type.
  if (*vote == ConsensusColor::kAbstention) return "Enthaltung";
  // Choice values other than 1 and 0 are shown as the number.
  if (choice) return *vote == 1 ? "gewählt" : *vote == 0 ? "nicht gewählt" : std::to_string(*vote);
  // The square buttons' and the circles' names on the ballot page.
  return ConsensusColor::accessibleName(type == "yes-no-rating", vote, "");
}

std::vector<ReceiptController::Line> ReceiptController::linesOf(const BallotReceipt& receipt,
                                                                const Voting* voting) {
  std::vector<Line> lines;
  const Value::Map ballot = ReceiptVerifier::ballotMap(receipt);
  const Value* votes = ballot.find("Votes");
  // A ballot without a Votes list yields no lines.
  if (!votes || !votes->isList()) return lines;
  const std::string type = voting ? voting->type : "";
  for (const Value& item : votes->asList()) {
    // Entries that are not maps are skipped; entries with missing fields still give a line.
    if (!item.isMap()) continue;
    const auto& entry = item.asMap();
    const Value* id = entry.find("id");
    const Value* vote = entry.find("vote");
    const Value* comment = entry.find("comment");
    Line line;
    // A missing or non-text id shows as "?".
    line.optionId = id && id->isText() ? id->asText() : "?";
    line.option = line.optionId;
    if (voting)
      for (const auto& option : voting->options)
        if (option.id == line.optionId && !option.name.empty()) line.option = option.name;
    // A vote that is not an integer leaves vote empty, which valueInWords treats as no value
    // given.
    if (vote && vote->isInt()) line.vote = vote->asInt();
    line.value = valueInWords(type, line.vote);
    if (comment && comment->isText()) line.comment = comment->asText();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ReceiptController::votingCommentOf(const BallotReceipt& receipt) {
  const Value::Map ballot = ReceiptVerifier::ballotMap(receipt);
  const Value* comment = ballot.find("Comment");
  return comment && comment->isText() ? comment->asText() : "";
}

std::string ReceiptController::dateText(std::string_view isoDate) {
  const auto when = DateTime::fromIso8601(isoDate);
  // A date that does not parse is shown exactly as stored.
  if (!when) return std::string(isoDate);
  const DateTime local = when->toLocal();
  char buf[48];
  // Day, month, four-digit year, hour and minute in local time, zero-padded, followed by "Uhr".
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d, %02d:%02d Uhr", local.day(), local.month(), local.year(),
                local.hour(), local.minute());
  return buf;
}

Task<bool> ReceiptController::exportReceipt(size_t index) {
  // Keeps the controller alive across the save dialog's await.
  auto self = shared_from_this();
  if (index >= shown.size()) co_return false;
  SaveFile file(true, shown[index].receipt.fileName(), shown[index].receipt.toFileText());
  const auto outcome = co_await file.save();
  auto bar = MessageBarController::to();
  switch (outcome) {
    case SaveFile::Outcome::Cancelled:
      // A cancelled dialog shows no message.
      co_return false;
    case SaveFile::Outcome::Failed:
      // The message names the path the dialog reported, or else the suggested file name.
      if (bar) bar->show(kFailedText + file.filePathLazy.value_or(file.fileName), kMessageMillis);
      co_return false;
    case SaveFile::Outcome::Written:
      break;
  }
  Log::d(tag, "exportReceipt: written");
  if (bar) bar->show(kSavedText + file.filePathLazy.value_or(file.fileName), kMessageMillis);
  co_return true;
}

}  // namespace zelvor
