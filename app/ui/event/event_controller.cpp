// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/event/event_controller.h"

#include <algorithm>
#include <utility>

#include "controller/main_controller.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/group.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "ui/home/index_controller.h"
#include "ui/page_navigation.h"
#include "utils/crc_pass.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {
namespace {

// A placeholder with an empty id: groupEntries lists it while no real group is chosen, and
// onGroupsChanges ignores it.
std::shared_ptr<Group> emptyGroup() {
  auto group = std::make_shared<Group>();
  group->id = "";
  group->name = "";
  return group;
}

// The group part of an event id of the form "group/event" (the whole id when it has no "/").
std::string_view groupOfEventId(std::string_view eventId) { return eventId.substr(0, eventId.find('/')); }

// The event list a reply carries (empty after a failure).
std::vector<std::shared_ptr<VotingEvent>> eventsOf(const ServerResponse& response) {
  // The pointer form of std::any_cast gives null when resultData holds no event list, e.g. after a
  // failed request, and that yields an empty list.
  const auto* list = std::any_cast<std::vector<std::shared_ptr<VotingEvent>>>(&response.resultData);
  return list ? *list : std::vector<std::shared_ptr<VotingEvent>>{};
}

bool hasOpenVotings(const VotingEvent& event) {
  // An event is open when at least one non-null voting has the status "open".
  return std::any_of(event.votings.begin(), event.votings.end(),
                     [](const auto& voting) { return voting && voting->status == "open"; });
}

}  // namespace

std::string EventController::undecryptableText() {
  return "Der Veranstaltungsleiter hat Dir bereits einen verschlüsselten Teilnahmecode hinterlegt, welcher von "
         "dieser Zelvor App abgerufen wurde, die App konnte den Teilnahmecode jedoch nicht entschlüsseln."
         "\n\n"
         "Die wahrscheinichste Ursache dafür ist, dass Du Dich erneut, mit einem anderem Gerät, registriert hast, "
         "nachdem der Teilnahmecode verschlüsselt wurde."
         "\n\n"
         "Lösungsvorschläge:"
         "\n\n"
         "- Wenn Du den ursprünglichen Benutzerprofil exportiert und gespeichert hast, importiere diesen in diese "
         "App."
         "\n\n"
         "- Wenn der ursprünglichen Benutzerprofil sich auf einem anderen Gerät befindet, welchen Du jetzt nutzen "
         "kannst, wechsle zu dem anderen Gerät und rufe 'Neue Teilnahmecodes' erneut auf"
         "\n\n"
         "- Wende Dich an den Veranstaltungsleiter, damit er für Dich Deinen Teilnahmecode erneut verschlüsseln "
         "und auf den Server hinterlassen kann";
}

// selectedGroup starts as the placeholder rather than null.
EventController::EventController(std::shared_ptr<HttpClient> client)
    : Controller("EventController"),
      selectedGroup(emptyGroup()),
      mainController(MainController::to()),
      client_(std::move(client)) {}

EventController::~EventController() {
  // The entry is a secret: it does not outlive the controller in memory.
  lotCodeTextController->wipe();
}

void EventController::runFlow(Task<void> flow) {
  // Bound to this controller: leaving the event list aborts a request in flight and its reply
  // changes nothing.
  spawnOwned(std::move(flow));
}

void EventController::setApiServer(std::shared_ptr<ApiServer> server) {
  apiServer_ = std::move(server);
  Log::d(tag, "event apiServer setter: " + (apiServer_ ? apiServer_->serverUrl : std::string("null")));
}

void EventController::updateMe() {
  Log::d(tag, "updateMe()");
  Controller::updateMe();
}

void EventController::initController(std::shared_ptr<ApiServer> server, int routeId) {
  Log::d(tag, "initController; ApiServer: " + (server ? server->serverUrl : std::string("null")));
  static_cast<void>(routeId);
  setApiServer(std::move(server));
  serverResponse = ServerResponse();
  // The code field is wiped, so a code typed earlier does not carry over into this start.
  lotCodeTextController->wipe();
  const auto remembered = rememberedGroup();
  // The group last chosen on this server is restored when the server knows it; otherwise the
  // placeholder stands.
  selectedGroup = remembered ? remembered : emptyGroup();
}

std::shared_ptr<Group> EventController::rememberedGroup() const {
  if (!apiServer_ || !mainController || !mainController->userBox) return nullptr;
  // The last group id is stored per server address in the user box; without server, main
  // controller or user box there is none.
  return apiServer_->getGroupById(mainController->userBox->getLastGroupIdByServer(apiServer_->serverUrl));
}

void EventController::onPostFrameCallback() {
  runFlow([](std::shared_ptr<EventController> self) -> Task<void> {
    // A server whose groups are not known yet (a profile just unlocked) lists them first, so
    // the remembered group can be found.
    if (self->apiServer_ && self->apiServer_->groups.empty()) {
      // Each request takes a new generation number and a reply whose number is no longer current
      // is dropped; e.g. the group list runs as 1, a group is chosen meanwhile as 2, and reply 1
      // changes nothing.
      const uint64_t generation = ++self->requestGeneration_;
      self->serverResponse = ServerResponse();
      self->serverResponse.waiting = true;
      self->updateMe();
      ServerResponse groups = co_await self->apiServer_->sGroupListRequest(nullptr, self->client_);
      if (generation != self->requestGeneration_) co_return;
      self->serverResponse = std::move(groups);
      // With the groups now known, the remembered group can replace the placeholder.
      if (auto remembered = self->rememberedGroup()) self->selectedGroup = remembered;
      self->updateMe();
    }
    // Then the events of the selected group are loaded; with the placeholder still selected this
    // returns at once.
    co_await self->onGroupsChanges(self->selectedGroup);
  }(std::static_pointer_cast<EventController>(shared_from_this())));
}

std::shared_ptr<Account> EventController::accountForEvent(const VotingEvent& event) const {
  const auto wallet = mainController ? mainController->wallet : nullptr;
  if (!wallet || !apiServer_) return nullptr;
  // The wallet finds the account by this server and the event id; without wallet or server there
  // is none.
  return wallet->accountForEvent(*apiServer_, event.id);
}

std::shared_ptr<Account> EventController::accountForCurrentEvent() const {
  return currentEvent ? accountForEvent(*currentEvent) : nullptr;
}

std::vector<std::shared_ptr<VotingEvent>> EventController::activeEventsForGroup() const {
  std::vector<std::shared_ptr<VotingEvent>> active;
  for (const auto& event : events) {
    if (!event) continue;
    // The open and closed filters split events by hasOpenVotings: open alone keeps events with an
    // open voting, closed alone those without, both keep all and neither keeps none.
    const bool open = (eventFilterOpen || eventFilterClosed) && hasOpenVotings(*event);
    bool keep = (eventFilterOpen && open) || (eventFilterClosed && !open);
    // The lot-code filter then narrows to events the wallet holds an account for; e.g. open on and
    // lot code on keeps only open events with an account.
    if (keep && eventFilterWithLotCode) keep = accountForEvent(*event) != nullptr;
    if (keep) active.push_back(event);
  }
  return active;
}

std::vector<std::shared_ptr<Group>> EventController::groupEntries() const {
  std::vector<std::shared_ptr<Group>> entries;
  // The placeholder heads the list only while no real group is selected; each non-null group of
  // the server follows.
  if (!selectedGroup || selectedGroup->id.empty()) entries.push_back(selectedGroup ? selectedGroup : emptyGroup());
  if (apiServer_)
    for (const auto& group : apiServer_->groups)
      if (group) entries.push_back(group);
  return entries;
}

EventController::GroupHolding EventController::groupHolding(const ApiServer& server, const Group& group) {
  bool keyed = false;
  bool bare = false;
  if (server.accounts)
    for (const auto& account : *server.accounts) {
      // An account belongs to the group by the part of its event id before "/", e.g. "g1/e5"
      // counts for group "g1"; accounts without an event id are skipped.
      if (!account || !account->eventId || groupOfEventId(*account->eventId) != group.id) continue;
      // A record without its wrapped X25519 key (an undecryptable deposit) cannot vote.
      if (account->privateKeyXEnc && !account->privateKeyXEnc->empty())
        keyed = true;
      else
        bare = true;
    }
  // Keyed and bare accounts together give both, only one kind gives that kind, and no account
  // gives none.
  if (keyed && bare) return GroupHolding::both;
  if (keyed) return GroupHolding::keyed;
  if (bare) return GroupHolding::bare;
  return GroupHolding::none;
}

EventController::EventTile EventController::eventTile(const VotingEvent& event) const {
  EventTile tile;
  const auto account = accountForEvent(event);
  const bool usable = account && account->isValidAccount();
  // Three icons: a valid account, an account that is not valid, or no account at all.
  tile.icon = usable ? EventIcon::usableAccount : account ? EventIcon::unusableAccount : EventIcon::noAccount;
  tile.boldTitle = account != nullptr;
  tile.subtitle = event.clientData.shortDescription;
  int64_t votedOpen = 0;
  // Counts the open votings this account has already voted on.
  if (account)
    for (const auto& voting : event.votings)
      if (voting && voting->status == "open" && account->isVoted(voting->id)) ++votedOpen;
  const int64_t open = event.votingCount.open;
  if (usable) {
    // Votes on votings the count does not know of yet never make the number negative.
    const int64_t fresh = std::max<int64_t>(0, open - votedOpen);
    // E.g. 5 open votings with 2 voted gives "neu: 3 (von 5)", bold because 3 is above zero.
    tile.countText = "neu: " + std::to_string(fresh) + " (von " + std::to_string(open) + ")";
    tile.countGreen = true;
    tile.countBold = fresh > 0;
  } else {
    // Without a valid account only the open count is shown, e.g. "offen: 5".
    tile.countText = "offen: " + std::to_string(open);
  }
  tile.finishedText = "beendet: " + std::to_string(event.votingCount.finished);
  // Selection is compared by id, so a refreshed object for the same event still shows as selected.
  tile.selected = selectedEvent && selectedEvent->id == event.id;
  // Only a usable account opens the voting list; onEventTapped sends every other event to the
  // lot-code page.
  tile.opensVotingList = usable;
  return tile;
}

void EventController::chooseGroup(std::shared_ptr<Group> group) {
  if (!group) return;
  runFlow(onGroupsChanges(std::move(group)));
}

Task<void> EventController::onGroupsChanges(std::shared_ptr<Group> group) {
  auto self = std::static_pointer_cast<EventController>(shared_from_this());
  // A null group or the placeholder starts no request and is not remembered.
  if (!group || group->id.empty()) co_return;
  selectedGroup = group;
  // The choice is remembered per server address, for rememberedGroup the next time the list opens.
  if (apiServer_ && mainController && mainController->userBox)
    mainController->userBox->setLastGroupIdByServer(apiServer_->serverUrl, group->id);
  const uint64_t generation = ++requestGeneration_;
  serverResponse = ServerResponse();
  serverResponse.waiting = true;
  updateMe();
  ServerResponse reply = co_await requestEvents(group);
  // A newer group change or refresh has started: its reply decides.
  if (generation != requestGeneration_) co_return;
  serverResponse = std::move(reply);
  serverResponse.waiting = false;
  // The event list is taken from the reply; after a failure it is empty.
  events = eventsOf(serverResponse);
  updateMe();
}

std::shared_ptr<Account> EventController::accountForGroup(const Group& group) const {
  // The event account of the last opened event goes only with requests for its own group.
  if (account && account->eventId && groupOfEventId(*account->eventId) == group.id) return account;
  return nullptr;
}

Task<ServerResponse> EventController::requestEvents(std::shared_ptr<Group> group, std::optional<bool> force) {
  auto self = std::static_pointer_cast<EventController>(shared_from_this());
  // Without a server no request is made; the reply carries an error message instead.
  if (!apiServer_) {
    ServerResponse none;
    none.setErrorMessage("requestEvents: no server");
    co_return none;
  }
  auto server = apiServer_;
  // The signer is the last opened event's account, and only when it belongs to this group.
  auto signer = group ? accountForGroup(*group) : nullptr;
  // force is passed through unchanged; onRefresh sets it to true.
  Task<ServerResponse> request = server->eventsByGroup(std::move(signer), std::move(group), force, true, client_);
  ServerResponse reply = co_await std::move(request);
  co_return reply;
}

void EventController::refresh() { runFlow(onRefresh()); }

Task<void> EventController::onRefresh() {
  auto self = std::static_pointer_cast<EventController>(shared_from_this());
  // Without a server a refresh does nothing at all.
  if (!apiServer_) co_return;
  const uint64_t generation = ++requestGeneration_;
  serverResponse.waiting = true;
  updateMe();
  // The group and the event are kept by id, so they can be looked up again in the server's state
  // once the group list is read.
  const std::string groupId = selectedGroup ? selectedGroup->id : "";
  const std::optional<std::string> eventId = currentEvent ? std::optional(currentEvent->id) : std::nullopt;
  auto server = apiServer_;
  ServerResponse groups = co_await server->sGroupListRequest(nullptr, client_);
  if (generation != requestGeneration_) co_return;
  serverResponse = std::move(groups);
  auto found = server->getGroupById(groupId);
  // A group the server no longer lists falls back to the placeholder and empties the event list.
  selectedGroup = found ? found : emptyGroup();
  if (found) {
    // The event request runs under the same generation, so a newer change that starts meanwhile
    // still wins.
    serverResponse.waiting = true;
    updateMe();
    ServerResponse reply = co_await requestEvents(found, true);
    if (generation != requestGeneration_) co_return;
    serverResponse = std::move(reply);
    serverResponse.waiting = false;
    events = eventsOf(serverResponse);
  } else {
    events.clear();
  }
  if (eventId) {
    // The same event as refreshed by the server, or none: never another event in its place.
    currentEvent = found ? server->getEventById(*found, *eventId) : nullptr;
  }
  updateMe();
}

void EventController::onEventFilterOpen(bool value) {
  Log::d(tag, std::string("onEventFilterOpen: ") + (value ? "true" : "false"));
  eventFilterOpen = value;
  updateEventFilter();
}

void EventController::onEventFilterClosed(bool value) {
  eventFilterClosed = value;
  updateEventFilter();
}

void EventController::onEventFilterWithLotCode(bool value) {
  Log::d(tag, std::string("onEventFilterWithLotCode: ") + (value ? "true" : "false"));
  eventFilterWithLotCode = value;
  updateEventFilter();
}

// The filters are applied when activeEventsForGroup is read, so a change needs only a redraw.
void EventController::updateEventFilter() {
  const auto b = [](bool v) { return v ? "true" : "false"; };
  Log::d(tag, std::string("updateEventFilter => eventFilterClosed: ") + b(eventFilterClosed) +
                  "; eventFilterOpen: " + b(eventFilterOpen) + "; eventFilterWithLotCode: " + b(eventFilterWithLotCode));
  updateMe();
}

void EventController::onEventTapped(std::shared_ptr<VotingEvent> event) {
  if (!event) return;
  const auto acc = accountForEvent(*event);
  // A valid account opens the voting list; no account, or one that is not valid, leads to the
  // lot-code page.
  if (acc && acc->isValidAccount())
    goToVotingPage(std::move(event));
  else
    goToVotingLotPage(std::move(event));
}

void EventController::goToVotingLotPage(std::shared_ptr<VotingEvent> event) {
  if (!event) return;
  auto navigator = navigatorFor<EventLotRoute>();
  // Without a navigator nothing changes, not even the current event.
  if (!navigator) return;
  currentEvent = event;
  selectedEvent = event;
  Log::d(tag, "goToVotingLotPage; event: " + event->id);
  // A code typed for another event does not stay in the field.
  lotCodeTextController->wipe();
  auto self = std::static_pointer_cast<EventController>(shared_from_this());
  EventLotArgs args{self, event};
  auto page = navigator->push<EventLotRoute>(std::move(args));
  // The route id of the lot-code page is read right after the push and kept so the voting list can
  // leave exactly that page later.
  const int lotRoute = navigator->currentRouteId();
  lotRouteId_ = lotRoute;
  navigator.reset();
  runFlow([](std::shared_ptr<EventController> self, Task<std::optional<NoResult>> page, int lotRoute) -> Task<void> {
    co_await std::move(page);
    // lotRouteId_ is cleared only when it still names this page, so a lot-code page opened later
    // keeps its id.
    if (self->lotRouteId_ == lotRoute) self->lotRouteId_ = 0;
    self->updateMe();
  }(self, std::move(page), lotRoute));
}

void EventController::goToVotingPage(std::shared_ptr<VotingEvent> event) {
  if (!event) return;
  currentEvent = event;
  // The account stored here signs later event requests for its own group (see accountForGroup).
  account = accountForEvent(*event);
  selectedEvent = event;
  Log::d(tag, "goToVotingPage; apiServer: " + (apiServer_ ? apiServer_->serverUrl : std::string("null")));
  auto navigator = navigatorFor<VotingListRoute>();
  // Without a navigator the state is kept and the page redraws, but no page opens.
  if (!navigator) {
    updateMe();
    return;
  }
  EventObj obj(apiServer_, account, event);
  // The lot-code page the voting list lies on (0 when opened from the list itself).
  const int lotBelow = lotRouteId_;
  auto page = navigator->push<VotingListRoute>(std::move(obj));
  navigator.reset();
  auto self = std::static_pointer_cast<EventController>(shared_from_this());
  runFlow([](std::shared_ptr<EventController> self, Task<std::optional<NoResult>> page, int lotBelow) -> Task<void> {
    co_await std::move(page);
    // When a way on is still allowed (a passing code or an account), the pages stay as they are.
    if (self->votingAllowNext()) {
      self->updateMe();
      co_return;
    }
    // Back from a voting list opened without an account from the lot-code page: that page
    // goes too, and only that page (never the event list, nor a lot-code page opened later).
    if (lotBelow != 0 && self->lotRouteId_ == lotBelow) leavePage(lotBelow);
    self->updateMe();
  }(self, std::move(page), lotBelow));
}

bool EventController::votingAllowNext() const {
  // Allowed while not waiting and with an event, when the field passes _checkLotCodeField or the
  // wallet already holds an account for the event.
  if (serverResponse.waiting || !currentEvent) return false;
  if (_checkLotCodeField()) return true;
  return accountForCurrentEvent() != nullptr;
}

EventController::LotCard EventController::lotCard(const VotingEvent& event) const {
  const auto acc = accountForEvent(event);
  // An account that exists but is not valid shows the undecryptable card; otherwise the code
  // entry.
  return acc && !acc->isValidAccount() ? LotCard::undecryptable : LotCard::entry;
}

std::string EventController::lotCodePattern() const { return currentEvent ? currentEvent->lotCodeRules.pattern : ""; }

bool EventController::lotCodeIsNumeric() const {
  if (!currentEvent) return false;
  const auto& chars = currentEvent->lotCodeRules.charList;
  // Numeric only when the character list is non-empty and every character is a digit; an empty
  // list gives false.
  return !chars.empty() && std::all_of(chars.begin(), chars.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EventController::_checkLotCodeField() const {
  const std::string& entry = lotCodeTextController->text();
  const std::string pattern = lotCodePattern();
  // Only the lengths are logged, never the entry itself.
  Log::d(tag, "_checkLotCodeField: entry length " + std::to_string(characterCount(entry)) + ", pattern length " +
                  std::to_string(characterCount(pattern)));
  if (serverResponse.waiting || !currentEvent) return false;
  // Without a pattern there is no mask and no check digits: any entry may be sent.
  if (pattern.empty()) return !SUtils::trim(entry).empty();
  // With a pattern the entry goes to crcPass with the rule's check length and the pattern's length
  // in characters.
  return crcPass(currentEvent->lotCodeRules.crcLength, characterCount(pattern), entry);
}

// askPending_ blocks a submit while the re-key confirmation is open.
bool EventController::allowLotCodeSubmit() const { return !serverResponse.waiting && !askPending_ && _checkLotCodeField(); }

void EventController::onInputChanged() {
  Log::d(tag, "onInputChanged()");
  updateMe();
}

void EventController::onEventLotCodeSubmit(int routeId) {
  // Enter obeys the same rule as the button: one redemption at a time, only for an entry that
  // passes (a second one would void the credential of the first).
  if (!allowLotCodeSubmit()) return;
  runFlow(_onEventLotCodeSubmit(routeId));
}

Task<void> EventController::_onEventLotCodeSubmit(int routeId) {
  auto self = std::static_pointer_cast<EventController>(shared_from_this());
  // The event is held from the start; if currentEvent changes during the dialog, the submission
  // stops.
  auto event = currentEvent;
  if (!event) co_return;
  if (const auto acc = accountForEvent(*event); acc && acc->isValidAccount()) {
    // The new code re-keys an account that works: the participant decides.
    auto dialogs = Platform::instance().dialogs;
    // Without a dialog service the code is not sent.
    if (!dialogs) co_return;
    askPending_ = true;
    updateMe();
    const bool replace = co_await dialogs->confirm(kReKeyTitle, kReKeyMessage, kReKeyOk);
    askPending_ = false;
    updateMe();
    // Stops when declined, when another request started meanwhile, or when the event changed.
    if (!replace || serverResponse.waiting || currentEvent != event) co_return;
  }
  Log::d(tag, "onEventLotCodeSubmit()");
  serverResponse = ServerResponse();
  serverResponse.waiting = true;
  updateMe();
  const auto wallet = mainController ? mainController->wallet : nullptr;
  // Without a wallet the page shows the generic unexpected-error message and nothing is sent.
  if (!wallet) {
    serverResponse = ServerResponse();
    serverResponse.setErrorMessage(Wallet::kUnexpectedError);
    updateMe();
    co_return;
  }
  std::string code = lotCodeTextController->text();
  auto server = apiServer_;
  Task<CredentialResponse> request =
      wallet->requestCredentialsFromLot(event, code, server, mainController, client_);
  // This frame's copy of the code is zeroed as soon as the request is made, before waiting for it.
  std::fill(code.begin(), code.end(), '\0');
  CredentialResponse credentials = co_await std::move(request);
  // Success needs both the lot and the submission to pass.
  if (credentials.lotOk && credentials.submissionOk) {
    serverResponse.waiting = false;
    lotCodeTextController->wipe();
    // The home's event list is requested again, so it shows the new account.
    if (auto index = IndexController::to()) index->reRequestEvents();
    updateMe();
    // The voting list lies directly on the page that opened the lot-code page.
    lotRouteId_ = 0;
    goToVotingPage(event);
    // The voting list is pushed first, then the lot-code page (routeId) is left.
    leavePage(routeId);
    co_return;
  }
  // On failure the message comes from the step that failed: the submission's when the lot passed,
  // else the lot's.
  serverResponse = credentials.lotOk ? std::move(credentials.submissionResponse) : std::move(credentials.lotResponse);
  serverResponse.waiting = false;
  updateMe();
}

// Closing the lot-code page wipes the typed code, so it is not kept once its page is gone.
void EventController::onLotPageClosed() { lotCodeTextController->wipe(); }

}  // namespace zelvor
