// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/voting_controller.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "controller/http_controller.h"
#include "controller/main_controller.h"
#include "controller/message_bar_controller.h"
#include "controller/receipt_verifier.h"
#include "message_type/ballot.h"
#include "message_type/voting_details_request.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/voting_option.h"
#include "objects/voting_type.h"
#include "objects/wallet.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "ui/page_navigation.h"
#include "ui/routes.h"
#include "utils/clock.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/log.h"
#include "utils/s_util_date.h"
#include "utils/s_utils.h"

namespace zelvor {
namespace {
const std::set<std::string_view>& knownTypes() {
  // Built once on first use and shared by every call.
  static const std::set<std::string_view> types{"single-choice", "yes-no-rating", "consensus-3", "consensus-5",
                                                "consensus-10"};
  return types;
}
bool knownType(const std::string& type) {
  // A multiple-choice type counts as known only when a positive count can be read from it.
  return knownTypes().count(type) || (VotingType::isMultipleChoice(type) && VotingType::getMultipleChoiceCountFromType(type) > 0);
}
}  // namespace

VotingController::VotingController(std::shared_ptr<HttpClient> client)
    : Controller("VotingController"), mainController(MainController::to()), client_(std::move(client)) {}

// Flows are owned by the controller, so they end with it rather than running detached.
void VotingController::runFlow(Task<void> flow) { spawnOwned(std::move(flow)); }

void VotingController::initController(std::shared_ptr<ApiServer> server_, std::shared_ptr<Account> account_,
                                      std::shared_ptr<Voting> voting_, std::shared_ptr<VotingEvent> event,
                                      int routeId) {
  server = std::move(server_);
  account = std::move(account_);
  voting = std::move(voting_);
  votingEvent = std::move(event);
  routeId_ = routeId;
  // Reopening starts without unsent changes.
  hasChanges = false;
  // A ballot opened again shows the kept choice.
  selectedOptionId.clear();
  // For single-choice, the option voted 1 becomes the selection. If several carry 1, the last in
  // list order wins.
  if (voting && voting->type == "single-choice")
    for (const auto& option : voting->options)
      if (option.vote == 1) selectedOptionId = option.id;
  // The account's user id is decrypted only when it is missing and the wallet holds its password
  // bytes.
  if (account && !account->userId && server && mainController && mainController->wallet &&
      mainController->wallet->pwdBytes)
    server->decryptAccountsUserId(*mainController->wallet->pwdBytes);
  // A voting the list carried without options (of any known type) fetches them with its details.
  if (voting && account && voting->options.empty() && knownType(voting->type)) runFlow(_getDetailsFromServer());
}

Task<void> VotingController::_getDetailsFromServer() {
  // Keeps the controller alive until the reply is handled.
  auto self = std::static_pointer_cast<VotingController>(shared_from_this());
  errorMessage.reset();
  serverResponse = ServerResponse();
  // waiting is set and shown before the request, so sending stays blocked while the details load.
  serverResponse.waiting = true;
  updateMe();
  HttpController http(client_);
  auto acc = account;
  auto srv = server;
  Task<ServerResponse> request = http.serverRequestSigned(
      *acc, votingDetailsRequest(votingEvent ? votingEvent->id : "", voting->id), *srv, "_getDetailsFromServer");
  ServerResponse reply = co_await std::move(request);
  serverResponse = std::move(reply);
  serverResponse.waiting = false;
  if (serverResponse.isOk("_getDetailsFromServer") && serverResponse.bodyMap) {
    const Value* data = serverResponse.bodyMap->find("Voting-Data");
    const Value* list = data && data->isMap() ? data->asMap().find("options") : nullptr;
    std::vector<VotingOption> options;
    // Entries that VotingOption::fromMap rejects are dropped without notice.
    if (list && list->isList())
      for (const auto& item : list->asList())
        if (auto option = VotingOption::fromMap(item)) options.push_back(std::move(*option));
    // Options from the details get their comment boxes by the voting's rules, as listed ones do.
    if (voting->commentRules && (voting->commentRules->acceptance == 2 || voting->commentRules->acceptance == 3)) {
      // With mandateType 1 both flags after the empty text are true; with any other mandateType
      // both are false.
      const bool mandated = voting->commentRules->mandateType == 1;
      for (auto& option : options) option.comment = VotingComment{"", mandated, mandated};
    }
    // The fetched list replaces the options, even when it is empty.
    voting->options = std::move(options);
  } else {
    // On failure the options stay as they were, and the reply becomes the shown error.
    errorMessage.emplace(serverResponse);
  }
  updateMe();
}

int64_t VotingController::requestedVotesCount(const Voting& voting) {
  const auto options = static_cast<int64_t>(voting.options.size());
  // Consensus and yes-no ask for a value on every option.
  if (VotingType::isConsensus(voting.type) || voting.type == "yes-no-rating") return options;
  if (voting.type == "single-choice") return 1;
  if (VotingType::isMultipleChoice(voting.type)) {
    const int64_t n = VotingType::getMultipleChoiceCountFromType(voting.type);
    // A multiple-choice count above 900 is read as every option. With 6 options, a count of 999
    // asks for 6 and a count of 2 asks for 2.
    return n > 900 ? options : n;
  }
  // Any other type asks for nothing, which keeps canSend false.
  return 0;
}

int64_t VotingController::requestedVotesCount() const { return voting ? requestedVotesCount(*voting) : 0; }

std::string VotingController::votingTileTitle() const {
  if (!voting) return "";
  if (VotingType::isConsensus(voting->type)) return "Wie groß ist Dein Widerstand?";
  if (voting->type == "yes-no-rating") return "Deine Wahl";
  const int64_t requested = requestedVotesCount();
  std::string title = "Deine Auswahl";
  // The limit is shown only when it is below the number of options: 2 of 5 gives "Deine Auswahl
  // (max: 2)".
  if (requested < static_cast<int64_t>(voting->options.size()))
    title += " (max: " + std::to_string(requested) + ")";
  return title;
}

bool VotingController::canSend() const {
  // Sending needs options, a known type and at least one requested vote.
  return voting && !voting->options.empty() && knownType(voting->type) && requestedVotesCount() > 0;
}

bool VotingController::showSendButton() const { return account && canSend(); }

bool VotingController::isVoted(const VotingOption& option) const { return option.vote.has_value(); }

VotingOption* VotingController::optionById(const std::string& optionId) const {
  if (!voting) return nullptr;
  for (auto& option : voting->options)
    if (option.id == optionId) return &option;
  return nullptr;
}

void VotingController::_updateCommentBox(VotingOption& option) {
  // An empty comment box that the vote does not require is closed before the box is checked again.
  if (option.comment && !option.comment->requested && option.comment->text.empty()) option.comment->open = false;
  // The box looks again whether the new vote asks for a comment.
  commentBoxes->updateId(option.id);
}

void VotingController::setVotingSingleChoice(const std::string& optionId) {
  auto* option = optionById(optionId);
  if (!option) return;
  // Voting::setVoteSingle records the choice; selectedOptionId follows it for the screen.
  voting->setVoteSingle(*option);
  hasChanges = true;
  selectedOptionId = optionId;
  updateMe();
}

bool VotingController::setVotingMultiple(const std::string& optionId, bool checked) {
  auto* option = optionById(optionId);
  if (!option) return false;
  // The ballot is marked changed even when setVoteMulti refuses; the caller learns of the refusal
  // from the return value.
  hasChanges = true;
  const bool done = voting->setVoteMulti(*option, checked);
  updateMe();
  return done;
}

void VotingController::setVotingValued(const std::string& optionId, int64_t value) {
  auto* option = optionById(optionId);
  if (!option) return;
  option->vote = value;
  _updateCommentBox(*option);
  hasChanges = true;
  updateMe();
}

std::string VotingController::sendQuestion() const {
  if (!voting) return "";
  const auto rated = std::count_if(voting->options.begin(), voting->options.end(),
                                   [](const VotingOption& o) { return o.vote.has_value(); });
  // Multiple-choice asks first only when nothing is chosen.
  if (VotingType::isMultipleChoice(voting->type)) return rated == 0 ? kNothingChosenMessage : "";
  // Other types ask first unless exactly the requested number of votes is set. A yes-no ballot
  // with 4 options and 3 rated asks; a single-choice ballot with one choice does not.
  return rated == requestedVotesCount() ? "" : kIncompleteMessage;
}

void VotingController::onSend() {
  // Ignored while a request runs or when sending is not possible.
  if (serverResponse.waiting || !showSendButton()) return;
  // The controller is passed as the coroutine's parameter, not captured, so the coroutine frame
  // holds it for the whole flow.
  runFlow([](std::shared_ptr<VotingController> self) -> Task<void> {
    const bool sent = co_await self->sendVotes();
    // The page is left only after a send that was confirmed and recorded.
    if (sent) leavePage(self->routeId_);
  }(std::static_pointer_cast<VotingController>(shared_from_this())));
}

bool VotingController::isConfirmationFor(const ServerResponse& reply, const std::string& votingId) {
  if (!reply.bodyMap) return false;
  const Value* type = reply.bodyMap->find("Message-Type");
  // A reply without a non-empty Message-Type is no confirmation.
  if (!type || !type->isText() || type->asText().empty()) return false;
  const Value* id = reply.bodyMap->find("Voting-Id");
  // A reply that names no voting is accepted; one that names another voting is not.
  return !id || (id->isText() && id->asText() == votingId);
}

Task<bool> VotingController::sendVotes(bool askFirst) {
  auto self = std::static_pointer_cast<VotingController>(shared_from_this());
  // Checked here as well, since onWillPop calls this without going through onSend.
  if (!showSendButton() || serverResponse.waiting) co_return false;
  errorMessage.reset();
  if (const std::string question = sendQuestion(); askFirst && !question.empty()) {
    auto dialogs = Platform::instance().dialogs;
    // Without a dialog service nothing is sent when a question would have been asked.
    if (!dialogs) co_return false;
    const bool yes = co_await dialogs->confirm("", question, "JA", "NEIN");
    if (!yes) co_return false;
  }
  serverResponse = ServerResponse();
  serverResponse.waiting = true;
  updateMe();
  HttpController http(client_);
  auto acc = account;
  auto srv = server;
  // The key that judges the reply is the one held now; the receipt keeps that one.
  const std::optional<PublicKey> judgingKey = srv->publicKeyEd;
  const std::string serverUrl = srv->serverUrl;
  // The server address and the profile box are taken before the await, so changes made during the
  // request do not redirect the receipt.
  const auto boxAtSend = mainController ? mainController->userBox : nullptr;
  Task<ServerResponse> request = http.serverRequestSigned(*acc, ballot(*votingEvent, *voting), *srv, "sendVotes");
  ServerResponse reply = co_await std::move(request);
  serverResponse = std::move(reply);
  serverResponse.waiting = false;
  // A failed request leaves hasChanges as it was, so leaving the page still offers to send.
  if (!serverResponse.isOk("sendVotes")) {
    errorMessage.emplace(serverResponse);
    updateMe();
    co_return false;
  }
  // Only a confirmation for this voting counts as voted.
  if (!isConfirmationFor(serverResponse, voting->id)) {
    // The response is kept, but kNotConfirmed becomes the error shown.
    serverResponse.setErrorMessage(kNotConfirmed);
    errorMessage.emplace(serverResponse);
    updateMe();
    co_return false;
  }
  // A receipt is tried before the wallet is saved, and its outcome never stops the send from
  // counting.
  receiptKept = _keepReceipt(serverUrl, judgingKey, boxAtSend);
  // The voted mark is set before the wallet save that follows.
  acc->saveVoted(voting->id);
  const auto wallet = mainController ? mainController->wallet : nullptr;
  // Without a wallet or a main controller, the save counts as failed.
  const bool stored = wallet && mainController ? co_await mainController->saveWallet(wallet, WalletSaver::EarlierVersions::MayStay) : false;
  if (!stored) {
    // The server counted it; the participant must know this device did not record it.
    serverResponse.setErrorMessage(kNotStored);
    errorMessage.emplace(serverResponse);
    updateMe();
    // Returns false, so the page stays open showing kNotStored.
    co_return false;
  }
  // The ballot counts; that its receipt is missing is said, not kept from the participant.
  if (!receiptKept)
    if (auto bar = MessageBarController::to()) bar->show(kReceiptNotKept, kReceiptNotKeptMillis);
  updateMe();
  co_return true;
}

std::optional<BallotReceipt> VotingController::receiptOf(const ServerResponse& reply, const std::string& serverUrl,
                                                         const std::optional<PublicKey>& judgingKey,
                                                         const std::string& eventId, const std::string& votingId) {
  // A reply that no key judged is no evidence of anything.
  if (!judgingKey || !reply.requestBody || !reply.body || reply.signatureFailed()) return std::nullopt;
  return BallotReceipt{*reply.requestBody,
                       *reply.body,
                       serverUrl,
                       crypto::base64Encode(judgingKey->bytes),
                       eventId,
                       votingId,
                       SUtilDate::convertToMessageDate(Clock::now())};
}

bool VotingController::_keepReceipt(const std::string& serverUrl, const std::optional<PublicKey>& judgingKey,
                                    const std::shared_ptr<UserBox>& boxAtSend) {
  // The ballot counts whatever happens here.
  const std::string eventId = votingEvent ? votingEvent->id : "";
  // The reply must also pass ReceiptVerifier::confirms for this event and voting. An event that is
  // not set is checked with an empty id.
  if (!serverResponse.bodyMap || !ReceiptVerifier::confirms(*serverResponse.bodyMap, eventId, voting->id)) {
    Log::w(tag, "sendVotes: no receipt kept for " + voting->id + ": the reply does not name the voting");
    return false;
  }
  const auto receipt = receiptOf(serverResponse, serverUrl, judgingKey, eventId, voting->id);
  if (!receipt) {
    Log::w(tag, "sendVotes: no receipt kept for " + voting->id + ": the reply was not verified with a known key");
    return false;
  }
  // Only into the store of the profile that sent it: not after it was locked or replaced meanwhile.
  if (!boxAtSend || !mainController || !mainController->wallet || mainController->userBox != boxAtSend) {
    Log::w(tag, "sendVotes: the profile changed while the ballot was sent; no receipt kept for " + voting->id);
    return false;
  }
  // A refusal by the store is logged, and the send still succeeds.
  if (!ReceiptStore(boxAtSend->box).add(*receipt)) {
    Log::w(tag, "sendVotes: the receipt for " + voting->id + " was not stored");
    return false;
  }
  return true;
}

// Offered once this account has the voting marked as voted.
bool VotingController::showReceiptButton() const { return account && voting && account->isVoted(voting->id); }

void VotingController::showReceipt() {
  if (!voting) return;
  // The receipt page gets the same account, server, voting and event.
  auto page = pushPage<ReceiptRoute>(VotingArgs{account, server, voting, votingEvent});
  if (!page) return;
  // The page's result is awaited inside an owned flow, so the push does not block and the wait
  // ends with the controller.
  runFlow([](Task<std::optional<NoResult>> shown) -> Task<void> { co_await std::move(shown); }(std::move(*page)));
}

Task<bool> VotingController::onWillPop() {
  // Keeps the controller alive across the dialog and the send.
  auto self = std::static_pointer_cast<VotingController>(shared_from_this());
  // true lets the page close. With no changes, no account or nothing sendable, there is nothing to
  // ask.
  if (!hasChanges || !account || !showSendButton()) co_return true;
  auto dialogs = Platform::instance().dialogs;
  // Without a dialog service the page closes without sending.
  if (!dialogs) co_return true;
  const bool send = co_await dialogs->confirm(kLeaveTitle, kLeaveMessage, "Absenden", "Nicht absenden");
  // Declining closes the page and leaves the changes unsent.
  if (!send) co_return true;
  // A send from here that fails keeps the page open with its message.
  co_return co_await sendVotes();
}

}  // namespace zelvor
