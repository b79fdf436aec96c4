// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingController: the ballot of one open voting. The participant's choices live in the
// voting's options until they are sent; a sent ballot that the server confirmed marks the voting
// as voted in the event account and is stored with the profile; its receipt (the signed ballot
// and the signed reply) is kept in the profile's store.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/ballot_receipt.h"
#include "objects/error_message.h"
#include "objects/server_response.h"
#include "platform/http_client.h"
#include "ui/voting/comment_box_controller.h"
#include "utils/crypt/key_pair.h"

namespace zelvor {

class Account;
class ApiServer;
class MainController;
class UserBox;
struct Voting;
struct VotingEvent;
struct VotingOption;

class VotingController : public Controller {
 public:
  static constexpr const char* kSendButton = "Stimmzettel absenden";
  static constexpr const char* kTooManyOptions = "Anzahl der Optionen überschritten. \n\nMaximale Anzahl: ";
  static constexpr const char* kIncompleteMessage =
      "Der Stimmzettel ist nicht vollständig ausgefüllt.\n\nMöchtest Du ihn dennoch absenden?";
  static constexpr const char* kNothingChosenMessage =
      "Du hast keine Option ausgewählt.\n\nMöchtest Du den Stimmzettel dennoch absenden?";
  static constexpr const char* kLeaveTitle = "Stimmzettel verlassen, ohne ihn abzusenden?";
  static constexpr const char* kLeaveMessage =
      "Wenn Du Deinen Stimmzettel jetzt noch nicht absenden möchtest, kannst Du das später nachholen.Du kannst "
      "ihn aber auch jetzt absenden, später noch einmal überarbeiten und dann erneut absenden.\r\nDeine "
      "bisherigen Einträge bleiben erhalten, bis Du die Anwendung schließt oder über das Funktionsmenü sperrst.";
  static constexpr const char* kNotStored =
      "Der Server hat Deinen Stimmzettel gezählt, aber dieses Gerät konnte das nicht speichern.";
  static constexpr const char* kNotConfirmed = "Der Server hat den Stimmzettel nicht bestätigt.";
  static constexpr const char* kReceiptNotKept =
      "Der Server hat Deinen Stimmzettel bestätigt, aber sein Beleg konnte auf diesem Gerät nicht "
      "gespeichert werden.";
  static constexpr unsigned kReceiptNotKeptMillis = 6000;

  // client: nullptr for HttpClient::create() (tests give a fake).
  explicit VotingController(std::shared_ptr<HttpClient> client = nullptr);

  ServerResponse serverResponse;
  std::optional<ErrorMessage> errorMessage;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<Account> account;
  std::shared_ptr<Voting> voting;
  std::shared_ptr<VotingEvent> votingEvent;
  bool hasChanges = false;
  // The chosen option of a single-choice voting (also when the ballot is opened again).
  std::string selectedOptionId;
  std::shared_ptr<MainController> mainController;
  // Shared by the ballot's comment boxes.
  std::shared_ptr<CommentBoxController> commentBoxes = std::make_shared<CommentBoxController>();

  // The page's voting and route; fetches the options when the list carried none.
  void initController(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
                      std::shared_ptr<Voting> voting, std::shared_ptr<VotingEvent> event, int routeId);
  Task<void> _getDetailsFromServer();

  // How many votes the ballot asks for (0 for a type it cannot fill in).
  int64_t requestedVotesCount() const;
  static int64_t requestedVotesCount(const Voting& voting);
  // The vote line's title: "Wie groß ist Dein Widerstand?", "Deine Wahl", "Deine Auswahl[ (max: N)]".
  std::string votingTileTitle() const;
  // The ballot can be filled in and sent: a known type with options.
  bool canSend() const;
  // The send button shows: an account and a ballot that can be sent.
  bool showSendButton() const;

  bool isVoted(const VotingOption& option) const;
  // The voting's option with this id (nullptr when there is none).
  VotingOption* optionById(const std::string& optionId) const;
  void setVotingSingleChoice(const std::string& optionId);
  // False (nothing changed) when checking would exceed the maximum.
  bool setVotingMultiple(const std::string& optionId, bool checked);
  void setVotingValued(const std::string& optionId, int64_t value);

  // Which question to ask before sending, or none ("" ): an incomplete ballot, or a
  // multiple-choice ballot with nothing chosen.
  std::string sendQuestion() const;
  // "Stimmzettel absenden" (ignored while a send runs).
  void onSend();
  // Sends (after the question, when one is due); true when the server confirmed the ballot.
  Task<bool> sendVotes(bool askFirst = true);
  // The verified reply confirms a ballot for the voting (the voted mark): it names its
  // Message-Type, and its Voting-Id, where present, is this voting's. A receipt is kept only
  // when the stricter ReceiptVerifier::confirms holds as well (a reply naming the voting).
  static bool isConfirmationFor(const ServerResponse& reply, const std::string& votingId);
  // The receipt of a confirmed reply: the request and reply texts, the server and the key that
  // judged the reply (absent when no key did), the event, the voting and now.
  static std::optional<BallotReceipt> receiptOf(const ServerResponse& reply, const std::string& serverUrl,
                                                const std::optional<PublicKey>& judgingKey,
                                                const std::string& eventId, const std::string& votingId);
  // Whether the last confirmed ballot left a receipt in the profile's store.
  bool receiptKept = false;
  // "Beleg anzeigen" shows for a voting this account has voted in; it opens the receipt page.
  bool showReceiptButton() const;
  void showReceipt();
  // Back: asks when there are unsent changes; a send chosen there that fails keeps the page.
  Task<bool> onWillPop();

 private:
  void _updateCommentBox(VotingOption& option);
  void runFlow(Task<void> flow);
  // True when the receipt was stored.
  bool _keepReceipt(const std::string& serverUrl, const std::optional<PublicKey>& judgingKey,
                    const std::shared_ptr<UserBox>& boxAtSend);
  std::shared_ptr<HttpClient> client_;
  int routeId_ = 0;
};

}  // namespace zelvor
