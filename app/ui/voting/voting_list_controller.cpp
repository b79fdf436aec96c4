// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/voting_list_controller.h"

#include <algorithm>
#include <utility>

#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "ui/home/index_controller.h"
#include "ui/page_navigation.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

// The client is stored as given; the header documents that a null one means
// `HttpClient::create()`.
VotingListController::VotingListController(std::shared_ptr<HttpClient> client)
    : Controller("VotingListController"), client_(std::move(client)) {}

// Every request flow of this controller goes through here, so each one belongs to the controller
// rather than being detached.
void VotingListController::runFlow(Task<void> flow) {
  // Bound to this controller: leaving the page aborts a request in flight.
  spawnOwned(std::move(flow));
}

// This runs before the first refresh and empties nothing but `listLoaded`, so the lists of an
// earlier event stay until the next reply replaces them.
void VotingListController::initController(std::shared_ptr<ApiServer> server_, std::shared_ptr<Account> account_,
                                          std::shared_ptr<VotingEvent> event_) {
  server = std::move(server_);
  account = std::move(account_);
  event = std::move(event_);
  listLoaded = false;
  // The microseconds are cut to whole milliseconds; for example, 5,000,123 µs gives
  // "voting_list;5000".
  scrollBodyKey = "voting_list;" + std::to_string(Clock::now().epochMicros() / 1000);
}

void VotingListController::onPostFrameCallback() { refresh(); }

void VotingListController::refresh() { runFlow(refreshList()); }

Task<void> VotingListController::refreshList() {
  // Holding `self` keeps the controller alive across the `co_await` below.
  auto self = std::static_pointer_cast<VotingListController>(shared_from_this());
  // For example, refresh A takes 1 and refresh B takes 2; when A's reply comes back after B
  // started, 1 ≠ 2, so A is dropped and the veil stays until B ends.
  const uint64_t generation = ++refreshGeneration_;
  serverResponse.setErrorMessage(std::nullopt);
  serverResponse.waiting = true;
  errorMessage.reset();
  updateMe();
  // The lists are filled inside `_requestVotings` even when this reply is later dropped.
  ServerResponse reply = co_await _requestVotings();
  // A newer refresh has started: its reply decides.
  if (generation != refreshGeneration_) co_return;
  serverResponse = std::move(reply);
  serverResponse.waiting = false;
  if (!serverResponse.isOk("refreshList")) errorMessage.emplace(serverResponse);
  listLoaded = true;
  updateMe();
}

Task<ServerResponse> VotingListController::_requestVotings() {
  auto self = std::static_pointer_cast<VotingListController>(shared_from_this());
  if (!event || !server) {
    ServerResponse none;
    none.setErrorMessage("refreshList: no event or server");
    co_return none;
  }
  // The local copy pins the event for the whole request, even if `initController` replaces `event`
  // meanwhile.
  auto current = event;
  // Unsent input stays in memory until the client closes, also over a refresh.
  const auto before = current->votings;
  Task<ServerResponse> request = current->sVotingListRequest(server, account, client_);
  ServerResponse reply = co_await std::move(request);
  for (const auto& voting : current->votings) {
    if (!voting) continue;
    // Input is handed over only from a different object with the same id; an object the request
    // kept as it was already holds its input.
    for (const auto& old : before)
      if (old && old != voting && old->id == voting->id) {
        voting->keepInputOf(*old);
        break;
      }
  }
  // Both lists are rebuilt even when the request failed; a status other than "open", "closed" or
  // "finished" lands in neither list.
  activeVotings.clear();
  pastVotings.clear();
  for (const auto& voting : current->votings) {
    if (!voting) continue;
    if (voting->status == "open")
      activeVotings.push_back(voting);
    else if (voting->status == "closed" || voting->status == "finished")
      pastVotings.push_back(voting);
  }
  co_return reply;
}

// Without an account, no voting counts as voted.
bool VotingListController::isVoted(const Voting& voting) const { return account && account->isVoted(voting.id); }

std::vector<std::shared_ptr<Voting>> VotingListController::pastVotingsSorted() const {
  auto sorted = pastVotings;
  // Latest end first, compared in whole milliseconds; votings without an end go last.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    // When both votings lack an end, this yields false both ways, so the stable sort keeps their
    // server order.
    if (!a->periodEnd || !b->periodEnd) return a->periodEnd.has_value() && !b->periodEnd.has_value();
    // For example, ends of 1,999 µs and 1,001 µs are both 1 ms, so they compare equal.
    return a->periodEnd->epochMicros() / 1000 > b->periodEnd->epochMicros() / 1000;
  });
  return sorted;
}

void VotingListController::onGoToVoting(std::shared_ptr<Voting> voting) {
  if (!voting) return;
  lastOpenedVoting = voting;
  VotingArgs args{account, server, voting, event};
  // This uses the same status test as `pastVotings`; any other status opens the ballot.
  const bool past = voting->status == "closed" || voting->status == "finished";
  auto page = past ? pushPage<VotingResultRoute>(std::move(args)) : pushPage<VotingRoute>(std::move(args));
  // The redraw comes before waiting, so the last-opened mark shows at once.
  updateMe();
  if (!page) return;
  // Back from the ballot or the results: redraw only (a ballot just sent shows its mark).
  runFlow([](std::shared_ptr<VotingListController> self, Task<std::optional<NoResult>> page) -> Task<void> {
    co_await std::move(page);
    self->updateMe();
  }(std::static_pointer_cast<VotingListController>(shared_from_this()), std::move(*page)));
}

void VotingListController::showReceipt(std::shared_ptr<Voting> voting) {
  if (!voting) return;
  auto page = pushPage<ReceiptRoute>(VotingArgs{account, server, voting, event});
  if (!page) return;
  // The page's task is awaited under this controller, so it ends with the controller.
  runFlow([](Task<std::optional<NoResult>> shown) -> Task<void> { co_await std::move(shown); }(std::move(*page)));
}

void VotingListController::showDetails(const std::string& title, const std::string& description) {
  showMarkdownPage(title, description);
}

bool VotingListController::onWillPop() {
  // The home reload happens only when an `IndexController` exists; closing is allowed either way.
  if (auto index = IndexController::to()) index->reRequestEvents();
  return true;
}

VotingListController::InfoCard VotingListController::infoCard(const std::string& description,
                                                              const std::string& shortDescription,
                                                              const std::string& title) {
  InfoCard card;
  card.title = title;
  card.shortDescription = SUtils::trim(shortDescription);
  // The description is trimmed only to test it; for example, "  \n" gives no "Details".
  card.details = !SUtils::trim(description).empty();
  return card;
}

}  // namespace zelvor
