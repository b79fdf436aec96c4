// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReceiptController: the receipt page of one voting. Reads the voting's kept receipts from the
// profile's store, newest first, verifies each one again (offline) every time the page is
// opened, and says in words what was sent: each option with the chosen value, the comments,
// when and to which server. "Beleg exportieren" saves one receipt as a self-contained file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "controller/receipt_verifier.h"
#include "objects/ballot_receipt.h"

namespace zelvor {

class ApiServer;
struct Voting;
struct VotingEvent;

class ReceiptController : public Controller {
 public:
  static constexpr const char* kTitle = "Beleg";
  static constexpr const char* kShowButton = "Beleg anzeigen";
  static constexpr const char* kExportButton = "Beleg exportieren";
  static constexpr const char* kNoReceipt =
      "Für diese Abstimmung ist auf diesem Gerät kein Beleg gespeichert. Belege werden für Stimmzettel "
      "gespeichert, die der Server bestätigt hat.";
  static constexpr const char* kLatest = "Zuletzt gesendeter Stimmzettel";
  static constexpr const char* kEarlier = "Früher gesendeter Stimmzettel";
  static constexpr const char* kVotingComment = "Kommentar zur Abstimmung";
  static constexpr const char* kInvalidPrefix = "Ungültig: ";
  static constexpr unsigned kMessageMillis = 3500;
  static constexpr const char* kSavedText = "Der Beleg wurde gespeichert in: ";
  static constexpr const char* kFailedText = "Der Beleg konnte nicht gespeichert werden: ";

  // One option of a sent ballot, in words.
  struct Line {
    std::string optionId;         // as in the ballot
    std::string option;           // the option's name (its id when the voting no longer names it)
    std::optional<int64_t> vote;  // as in the ballot (absent: no value given)
    std::string value;            // "Ja", "Nein", "Enthaltung", "Widerstand 3", "gewählt", ...
    std::string comment;
  };
  // One receipt as the page shows it.
  struct Shown {
    BallotReceipt receipt;
    ReceiptVerifier::Result check;
    std::string dateText;  // "17.12.2026, 04:00 Uhr" (local time)
    std::vector<Line> lines;
    std::string votingComment;
  };

  ReceiptController();

  std::shared_ptr<ApiServer> server;
  std::shared_ptr<VotingEvent> event;
  std::shared_ptr<Voting> voting;
  // Newest first.
  std::vector<Shown> shown;

  // Reads and verifies the receipts of the voting.
  void initController(std::shared_ptr<ApiServer> server, std::shared_ptr<VotingEvent> event,
                      std::shared_ptr<Voting> voting);
  void load();
  // Saves the receipt at this place of `shown` through the save dialog; true when written.
  Task<bool> exportReceipt(size_t index);

  // The line shown under a receipt: the verifier's message, or kInvalidPrefix + what failed.
  static std::string checkLine(const ReceiptVerifier::Result& check);
  // What the ballot in a receipt chose, per option in the ballot's order.
  static std::vector<Line> linesOf(const BallotReceipt& receipt, const Voting* voting);
  static std::string votingCommentOf(const BallotReceipt& receipt);
  // A vote value in the ballot page's words for the voting's type; with no type (a voting not
  // known here) the number as sent.
  static std::string valueInWords(std::string_view type, std::optional<int64_t> vote);
  static std::string dateText(std::string_view isoDate);
};

}  // namespace zelvor
