// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/index_controller.h"

#include <utility>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "listener/uni_link_listener.h"
#include "objects/api_server.h"
#include "objects/credential_response.h"
#include "objects/group.h"
#include "objects/lot_code_from_deposit.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "platform/dialog_service.h"
#include "platform/navigator.h"
#include "platform/platform.h"
#include "platform/window_service.h"
#include "ui/event/event_controller.h"
#include "ui/home/shortcode_controller.h"
#include "ui/page_navigation.h"
#include "ui/routes.h"
#include "ui/wallet/export_wallet.h"
#include "utils/log.h"

namespace zelvor {

namespace {
// The trailing space separates this prefix from the profile title that appBarTitle() appends.
constexpr const char* kTitle = "Zelvor Vote ";
}  // namespace

// The constructor makes its own ShortCodeController. initController() later replaces it with the
// pointer the registry hands back.
IndexController::IndexController()
    : Controller("IndexController"),
      mainController(MainController::to()),
      shortCodeController(std::make_shared<ShortCodeController>()) {
  // The current profile and the settings live in MainController: the home redraws when they
  // change. The listener goes with this controller (the destructor removes it).
  if (mainController) mainListener_ = mainController->addListener([this] { Controller::updateMe(); });
}

IndexController::~IndexController() {
  // The listener's lambda captures this as a raw pointer, so it is removed here before the
  // controller goes.
  if (mainController) mainController->removeListener(mainListener_);
}

void IndexController::runFlow(Task<void> flow) {
  // Bound to this controller: a flow still running when its page closes ends there.
  spawnOwned(std::move(flow));
}

std::shared_ptr<IndexController> IndexController::to() {
  // Finds the IndexController held in ControllerRegistry.
  return ControllerRegistry::instance().find<IndexController>();
}

void IndexController::setApiServer(std::shared_ptr<ApiServer> server) {
  apiServer_ = std::move(server);
  Log::d(tag, std::string("event apiServer setter: ") + (apiServer_ ? apiServer_->serverUrl : "null"));
}

void IndexController::updateMe() {
  Log::d(tag, std::string("updateMe(); apiServer: ") + (apiServer_ ? apiServer_->serverUrl : "null"));
  Controller::updateMe();
}

Task<void> IndexController::initController() {
  // isInitialized is set before the first co_await. A second onShown during the waits therefore
  // returns here instead of registering and listening twice.
  if (isInitialized) co_return;
  // From here on the controller uses whatever pointer put() returned.
  shortCodeController = ControllerRegistry::instance().put(shortCodeController);
  isInitialized = true;
  // Beside the start, not before it: the feed may be slow or unreachable.
  if (updateCheckDelayMs == 0) {
    runFlow(_checkForUpdate());
  } else {
    std::weak_ptr<Controller> weakSelf = weak_from_this();
    // The weak pointer and the delay are coroutine parameters, not lambda captures. Parameters are
    // copied into the coroutine frame, whereas captures live in the temporary lambda, which is
    // gone after the call.
    runFlow([](std::weak_ptr<Controller> weak, unsigned ms) -> Task<void> {
      co_await delay(ms);
      // Bound to the controller as at once would be: a check still running when the home
      // goes ends there.
      if (auto self = std::static_pointer_cast<IndexController>(weak.lock()))
        self->runFlow(self->_checkForUpdate());
    }(weakSelf, updateCheckDelayMs));
  }
  // Listening starts after isInitialized is set, so a link that is already pending also restores
  // the window.
  _listenToUniLinks();
  co_await _setAppRev();
  // isReady is set only after _setAppRev. Until then homeState() is notReady, visibleCards() is
  // empty and onShown fetches nothing.
  isReady = true;
  updateMe();
  std::weak_ptr<Controller> weak = weak_from_this();
  const unsigned ms = restoreWindowDelayMs;
  // The window is restored after restoreWindowDelayMs. The weak pointer makes this a no-op if the
  // controller has gone by then.
  runFlow([](std::weak_ptr<Controller> weak, unsigned ms) -> Task<void> {
    co_await delay(ms);
    if (auto self = std::static_pointer_cast<IndexController>(weak.lock())) self->_restoreWindow();
  }(weak, ms));
}

Task<void> IndexController::_checkForUpdate() {
  auto check = Platform::instance().updateCheck;
  // Without a platform update check, nothing is fetched. The home redraws only when the answer
  // differs from the stored flag.
  if (!check) co_return;
  Task<bool> answer = check();
  const bool newer = co_await std::move(answer);
  if (newer == newVersionAvailable) co_return;
  newVersionAvailable = newer;
  updateMe();
}

// --- Deep links: a link fills the short-code field and brings the window to the front ---

void IndexController::_listenToUniLinks() {
  // Without a link listener, deep links are simply not handled.
  auto listener = mainController ? mainController->uniLinkListener : nullptr;
  if (!listener) return;
  std::weak_ptr<Controller> weak = weak_from_this();
  // Under this controller's tag: a later home controller replaces this one's callback.
  const UrlParams pending = listener->listenerAdd(
      [weak](const UrlParams& params) {
        if (auto self = std::static_pointer_cast<IndexController>(weak.lock())) self->_onUniLink(params);
      },
      tag);
  // A link that arrived before the home was ready.
  _onUniLink(pending);
}

void IndexController::_onUniLink(const UrlParams& params) {
  Log::d(tag, "onUniLink: " + params.forLog());
  // A link without a short code is ignored completely.
  if (params.shortCode.empty()) return;
  // Only into the field: the participant checks the code and presses "weiter".
  if (shortCodeController) shortCodeController->shortCodeTextController->setText(params.shortCode);
  // Before initialisation only the field is filled. The window restore and the redraw wait until
  // the controller is initialised.
  if (!isInitialized) return;
  _restoreWindow();
  updateMe();
}

void IndexController::onShown() {
  // The first show starts initialisation. Fetching and the key check also need a ready controller
  // and an unlocked profile.
  if (!isInitialized) runFlow(initController());
  if (!isReady || !walletUnlocked()) return;
  // The event card is on screen: its first fetch.
  requestEvents();
  // The connected card is on screen: the new-keys check runs once per server object.
  if (homeState() == HomeState::unlockedExtendedConnected && apiServer_ && !apiServer_->keysChecked)
    triggerCheckForNewKeys();
}

void IndexController::goHome() {
  goHomePage();
}

Task<void> IndexController::_setAppRev() {
  if (mainController) Log::d(tag, "_setAppRev: " + mainController->getAppRev());
  co_return;
}

void IndexController::_restoreWindow() {
  // Only on desktop or web, and only with a platform window. Restore, show and focus run in that
  // order to bring a minimised window forward.
  if (!mainController || !mainController->isDesktopOrWeb()) return;
  auto window = Platform::instance().window;
  if (!window) return;
  window->restore();
  window->show();
  window->focus();
}

Task<void> IndexController::onWalletChoose(std::shared_ptr<Wallet> locked) {
  Log::d(tag, "onWalletChoose()");
  // The shared pointer keeps the controller alive across the awaits below.
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  // A null page means the route could not be pushed. Only an explicit true result from the decrypt
  // page goes on to decryption.
  auto page = pushPage<DecryptWalletRoute>(locked);
  if (!page) co_return;
  const auto unlocked = co_await std::move(*page);
  if (unlocked == true && locked) co_await _onWalletDecrypted(locked);
}

Task<void> IndexController::_onWalletDecrypted(std::shared_ptr<Wallet> unlocked) {
  Log::d(tag, "_onWalletDecrypted -> wallet != null -> OK");
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  // The response is reset first, so a previous error does not show. The waiting flag puts the veil
  // over the home screen while MainController decrypts.
  serverResponse = ServerResponse();
  serverResponse.waiting = true;
  updateMe();
  if (mainController) co_await mainController->onWalletDecrypted(std::move(unlocked));
  serverResponse.waiting = false;
  updateMe();
}

Task<void> IndexController::goToCreateWallet() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  auto page = pushPage<CreateWalletRoute>();
  if (!page) co_return;
  const auto created = co_await std::move(*page);
  // A create page closed without a result changes nothing and does not redraw.
  if (!created) co_return;
  Log::d(tag, "goToCreateWallet => result: closed with a result");
  updateMe();
}

Task<void> IndexController::goToImportWallet() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  auto page = pushPage<ImportWalletRoute>();
  if (!page) co_return;
  const auto imported = co_await std::move(*page);
  // Decryption follows only when a wallet was imported and the pointer is non-null.
  if (imported && *imported) co_await _onWalletDecrypted(*imported);
}

Task<void> IndexController::goToServerPage() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  auto page = pushPage<ApiServerRoute>();
  if (!page) co_return;
  Log::d(tag, "goToServerPage()");
  co_await std::move(*page);
  updateMe();
  // Without a chosen server there is nothing to check after the server page closes.
  if (!apiServer_) co_return;
  co_await _checkUsersPubKeyOnServer();
  const auto own = mainController && mainController->wallet ? mainController->wallet->wallet : nullptr;
  // pubKeysOnServerValid is optional, so the log tells true, false and unknown apart.
  const auto valid = own ? own->pubKeysOnServerValid : std::nullopt;
  Log::d(tag, std::string("goToServerPage().then await _checkUsersPubKeyOnServer: pubKeysOnServerValid==") +
                  (valid ? (*valid ? "true" : "false") : "null") +
                  ", Server: " + (apiServer_ ? apiServer_->serverUrl : "null"));
  updateMe();
  // The new-keys check runs as its own flow and is not awaited here.
  runFlow(checkForNewKeys());
  updateMe();
}

Task<void> IndexController::goToIdPage() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  // The event list opens for the current server. The home redraws once that page closes.
  auto page = pushPage<EventListRoute>(apiServer_);
  if (!page) co_return;
  co_await std::move(*page);
  updateMe();
}

Task<void> IndexController::goToServerUserManagerPage() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  auto page = pushPage<ServerUserManagerRoute>(apiServer_);
  if (!page) co_return;
  co_await std::move(*page);
  updateMe();
}

void IndexController::goToVotingPage(const EventObj& eventObj) {
  // currentEvent is set only when a navigator for the route exists.
  auto navigator = navigatorFor<VotingListRoute>();
  if (!navigator) return;
  currentEvent = eventObj.event;
  // The page task is handed in as a parameter for the same reason as in initController().
  runFlow([](Task<std::optional<NoResult>> page) -> Task<void> {
    co_await std::move(page);
  }(navigator->push<VotingListRoute>(eventObj)));
}

Task<void> IndexController::goToAboutPage() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  auto page = pushPage<AboutRoute>();
  if (!page) co_return;
  co_await std::move(*page);
  updateMe();
}

void IndexController::goToAppUpdatePage() {
  auto navigator = navigatorFor<AppUpdateRoute>();
  if (!navigator) return;
  runFlow([](Task<std::optional<NoResult>> page) -> Task<void> {
    co_await std::move(page);
  }(navigator->push<AppUpdateRoute>()));
}

void IndexController::requestEvents() {
  // No new fetch while one runs or once one has started; myEvents is set at the start, even if it
  // ends up empty. reRequestEvents() forces a new fetch.
  if (eventsLoading || myEvents) return;
  runFlow(_requestEventsDetails());
}

void IndexController::reRequestEvents() {
  // The running state is not checked. A fetch still running is superseded by the generation the
  // new fetch takes.
  myEvents.reset();
  runFlow(_requestEventsDetails());
}

Task<void> IndexController::_requestEventsDetails() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  // Example: fetch A holds generation 3 and reRequestEvents starts B with 4. After its next await,
  // A sees 4, returns, and leaves myEvents and eventsLoading to B.
  const unsigned generation = ++fetchGeneration_;
  eventsLoading = true;
  updateMe();
  myEvents.emplace();
  // The profile's server list as it is now: locking the profile while the requests run
  // must not pull it away under the loop.
  auto servers = mainController && mainController->wallet ? mainController->wallet->servers
                                                          : std::vector<std::shared_ptr<ApiServer>>{};
  for (const auto& server : servers) {
    if (!server) continue;
    const auto accounts = server->accounts ? *server->accounts : ApiServer::AccountList{};
    for (const auto& account : accounts) {
      // Accounts without an event id, with an empty id, or that are not valid get no entry.
      if (!account || !account->eventId || account->eventId->empty()) continue;
      if (!account->isValidAccount()) continue;
      auto event = std::make_shared<VotingEvent>(*account->eventId);
      // The outcome is not examined: a failed request still lists the event as it stands.
      co_await event->sEventDetailsRequest(server, account);
      // A newer fetch (or locking the profile) took over: this one's entries are stale.
      if (generation != fetchGeneration_) co_return;
      // Entries are added one at a time as each request returns, so a redraw in between shows a
      // partial list.
      myEvents->emplace_back(server, account, event);
    }
  }
  if (generation != fetchGeneration_) co_return;
  // Only the fetch that is still current clears the loading flag.
  eventsLoading = false;
  updateMe();
}

void IndexController::forgetServer() {
  // Forgetting the server turns a connected extended home into unlockedExtendedNoServer.
  setApiServer(nullptr);
  updateMe();
}

void IndexController::onErrorMessageDismiss() {
  Log::d(tag, "onErrorMessageDismiss");
  // Clearing the message removes the error from the home and redraws.
  errorMessage.reset();
  updateMe();
}

Task<void> IndexController::lockWallet() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  myEvents.reset();
  // A fetch still running belongs to the profile being locked: it stops adding entries.
  ++fetchGeneration_;
  eventsLoading = false;
  // The server is forgotten as well, so the home is no longer in a connected state once the
  // profile is locked.
  setApiServer(nullptr);
  if (mainController) co_await mainController->lockWallet();
  updateMe();
}

Task<void> IndexController::exportWallet() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  co_await ExportWallet::download();
  updateMe();
}

// Export, delete and lock carry the profile's unlocked state in the third value; the rest carry
// true. The two mode toggles also carry their current settings, and the update entry carries
// newVersionAvailable.
std::vector<IndexController::MenuEntry> IndexController::menuEntries() const {
  const bool unlocked = walletUnlocked();
  const bool extended = mainController && mainController->extendedAppMode;
  const bool slow = mainController && mainController->slowMachine;
  std::vector<MenuEntry> entries;
  entries.push_back({MenuItem::exportWallet, "Benutzerprofil exportieren", unlocked});
  entries.push_back({MenuItem::deleteWallet, "Benutzerprofil löschen", unlocked});
  // Shown on Android and desktop systems: this build is a desktop build.
  entries.push_back(
      {MenuItem::appUpdate, "Versionsinformationen & Updates", true, false, false, newVersionAvailable});
  entries.push_back({MenuItem::multiClient, "Erweiterter Modus", true, true, extended});
  entries.push_back({MenuItem::slowMachine, "Vereinfachte Darstellung (schneller)", true, true, slow});
  entries.push_back({MenuItem::about, "About", true});
  entries.push_back({MenuItem::lockWallet, "Anwendung sperren", unlocked});
  return entries;
}

Task<void> IndexController::onMenuCheck(MenuItem item, std::optional<bool> value) {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  // An absent value counts as false. Only the two mode toggles act; any other item returns without
  // a redraw.
  const bool v = value.value_or(false);
  const char* text = v ? "true" : "false";
  if (item == MenuItem::multiClient) {
    Log::d(tag, std::string("IndexMenu onClick extendedAppMode => new Val: ") + text);
    if (mainController) co_await mainController->setExtendedAppMode(v);
  } else if (item == MenuItem::slowMachine) {
    Log::d(tag, std::string("IndexMenu onClick slowMachine => new Val: ") + text);
    if (mainController) co_await mainController->setSlowMachine(v);
  } else {
    co_return;
  }
  updateMe();
}

std::string IndexController::walletLabel(const Wallet& wallet) {
  // A wallet without an account gives an empty label.
  return wallet.wallet ? wallet.wallet->title() : "";
}

Task<void> IndexController::deleteWalletDialog() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  auto dialogs = Platform::instance().dialogs;
  // Nothing happens without a dialog service or a current profile. Declining the confirmation
  // leaves everything as it was.
  if (!dialogs || !mainController || !mainController->wallet) co_return;
  const std::string label = walletLabel(*mainController->wallet);
  const bool ok = co_await dialogs->confirm(
      "Schlüsselbund '" + label + "' löschen?",
      "Bist Du sicher, dass Du den Schlüsselbung '" + label +
          "' und alle dazugegörigen Daten löschen möchtest?\n"
          "Falls Du keine Sichernungkopie von dem Schlüsselbund exportiert hast, kannst Du diesen nie wieder "
          "verwenden.",
      "Löschen", "Abbrechen", true);
  if (!ok) co_return;
  co_await mainController->deleteWallet();
  // Close the pages that lie over the home page; the home page itself stays.
  if (auto navigator = Platform::instance().navigator;
      navigator && navigator->depth() > 1 && navigator->currentRouteId() != homeRouteId)
    goHome();
  // Locking after deletion clears the events and the server that still belonged to the deleted
  // profile.
  co_await lockWallet();
  co_await initController();
  updateMe();
}

bool IndexController::walletUnlocked() const {
  if (!mainController || !mainController->wallet) return false;
  const auto& own = mainController->wallet->wallet;
  // Unlocked means the profile's account holds both key pairs.
  return own && own->keyPairX && own->keyPairEd;
}

IndexController::HomeState IndexController::homeState() const {
  // Example: ready, no unlocked profile, profiles stored, extended mode on gives lockedExtended;
  // with nothing stored, noProfile, whatever the mode.
  if (!isReady) return HomeState::notReady;
  const bool extended = mainController && mainController->extendedAppMode;
  if (!walletUnlocked()) {
    const bool stored = mainController && !mainController->walletsInBox().empty();
    if (!stored) return HomeState::noProfile;
    return extended ? HomeState::lockedExtended : HomeState::lockedSimple;
  }
  if (!extended) return HomeState::unlockedSimple;
  return apiServer_ ? HomeState::unlockedExtendedConnected : HomeState::unlockedExtendedNoServer;
}

std::vector<std::string> IndexController::visibleCards() const {
  std::vector<std::string> shown;
  // The card names are listed in screen order. The update card comes last in every ready state.
  switch (homeState()) {
    case HomeState::notReady:
      return {};
    case HomeState::noProfile:
      shown = {"welcome", "create", "import"};
      break;
    case HomeState::lockedSimple:
      shown = {"welcomeBlock"};
      break;
    case HomeState::lockedExtended:
      shown = {"walletList", "create", "import"};
      break;
    case HomeState::unlockedSimple:
      shown = {"shortCode", "events"};
      break;
    case HomeState::unlockedExtendedNoServer:
      shown = {"shortCode", "events", "connect"};
      break;
    case HomeState::unlockedExtendedConnected: {
      shown = {"shortCode", "events"};
      const auto reg = registrationCard();
      if (reg == RegistrationCard::registrationRequired) shown.push_back("register");
      if (reg == RegistrationCard::registrationRepeat) shown.push_back("reRegister");
      shown.push_back("browse");
      if (showNewKeysCard()) shown.push_back("newKeys");
      shown.push_back("connected");
      break;
    }
  }
  if (newVersionAvailable) shown.push_back("update");
  return shown;
}

IndexController::RegistrationCard IndexController::registrationCard() const {
  // Example: a server that needs registration and an account without userId gives
  // registrationRequired; with a userId but keys not confirmed as valid (false or unknown) it
  // gives registrationRepeat.
  if (!apiServer_ || !apiServer_->registrationRequired()) return RegistrationCard::none;
  const auto own = mainController && mainController->wallet ? mainController->wallet->wallet : nullptr;
  if (!own || !own->userId) return RegistrationCard::registrationRequired;
  if (own->pubKeysOnServerValid == true) return RegistrationCard::none;
  return RegistrationCard::registrationRepeat;
}

bool IndexController::showNewKeysCard() const {
  // The new-keys card appears exactly when registration is required and the keys are confirmed
  // valid, which is where registrationCard() gives none.
  if (!apiServer_ || !apiServer_->registrationRequired()) return false;
  const auto own = mainController && mainController->wallet ? mainController->wallet->wallet : nullptr;
  return own && own->pubKeysOnServerValid == true;
}

std::string IndexController::appBarTitle() const {
  return std::string(kTitle) + (mainController ? mainController->currentWalletAppBarTitle() : "");
}

Task<void> IndexController::_checkUsersPubKeyOnServer() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  // The server and profile are taken before the await, so the answer can be matched against the
  // state it was asked for.
  auto server = apiServer_;
  const auto wallet = mainController ? mainController->wallet : nullptr;
  const auto own = wallet ? wallet->wallet : nullptr;
  if (!server || !own) co_return;
  Task<KeyCheckResult> request = own->checkUsersPubKeyOnServer(server);
  const KeyCheckResult check = co_await std::move(request);
  Log::d(tag, std::string("_checkUsersPubKeyOnServer; result:") +
                  (check.matches ? (*check.matches ? "true" : "false") : "null"));
  // The answer belongs to the server that was asked: another one chosen meanwhile, or another
  // profile current, and it says nothing.
  if (apiServer_ != server || !mainController || mainController->wallet != wallet) {
    Log::w(tag, "_checkUsersPubKeyOnServer: the server or the profile changed meanwhile; the result is dropped");
    co_return;
  }
  // A failed or unreadable check counts as differing keys.
  own->pubKeysOnServerValid = check.matches.value_or(false);
}

bool IndexController::allowCheckForNewKeys() const {
  // A check already running is the first refusal. The other refusals, for no server, an empty URL,
  // no password, unknown key state or invalid keys, are each logged.
  if (checkingNewKeys) return false;
  if (!apiServer_) {
    Log::w(tag, "checkForNewKeys: Not checked; server == null");
    return false;
  }
  if (apiServer_->serverUrl.empty()) {
    Log::w(tag, "checkForNewKeys: Not checked; server url: " + apiServer_->serverUrl);
    return false;
  }
  const auto wallet = mainController ? mainController->wallet : nullptr;
  const auto own = wallet ? wallet->wallet : nullptr;
  if (!wallet || !wallet->pwdBytes || !own || !own->pubKeysOnServerValid) {
    Log::w(tag, "checkForNewKeys: Not checked; pubKeysOnServerValid == null");
    return false;
  }
  if (!*own->pubKeysOnServerValid) {
    Log::w(tag, "checkForNewKeys: Not checked; pubKeysOnServerValid != true");
    return false;
  }
  return true;
}

void IndexController::triggerCheckForNewKeys() {
  Log::d(tag, "triggerCheckForNewKeys");
  // Every redraw of the connected card asks; one retry at a time is enough.
  if (newKeysRetryPending_ || checkingNewKeys) return;
  if (allowCheckForNewKeys()) {
    runFlow(checkForNewKeys());
    return;
  }
  // When the check is not allowed now, it is retried once after one second. The retry goes through
  // checkForNewKeys, which tests the same conditions again and schedules nothing further.
  newKeysRetryPending_ = true;
  runFlow([](std::shared_ptr<IndexController> self) -> Task<void> {
    co_await delay(1000);
    self->newKeysRetryPending_ = false;
    co_await self->checkForNewKeys();
  }(std::static_pointer_cast<IndexController>(shared_from_this())));
}

namespace {
std::string depositText(const VotingEvent& event, const char* what) {
  // Example: event "Abc" with kDepositRedeemed gives the sentence that begins with the quoted name
  // "Abc" followed by the ending constant.
  return std::string("Du hast für die Veranstaltung \"") + event.name + "\"" + what;
}
constexpr const char* kDepositUnreadable = " Schlüssel erhalten, diese konnten jedoch nicht entschüsselt werden.";
constexpr const char* kDepositRedeemed =
    " neue Schlüssel erhalten und kannst an dieser teilnehmen, sobald die Veranstaltung gestarted wird";
}  // namespace

void IndexController::showAlert(const std::string& title, const std::string& text) {
  // Not awaited: the check goes on while the alert is open.
  if (auto dialogs = Platform::instance().dialogs) spawn(dialogs->alert(title, text, "ok"), "IndexController alert");
}

Task<void> IndexController::checkForNewKeys() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  if (!allowCheckForNewKeys()) co_return;
  checkingNewKeys = true;
  updateMe();
  const auto server = apiServer_;
  const auto wallet = mainController->wallet;
  const auto own = wallet->wallet;
  // keysChecked is set before any request, so onShown does not start another check for this server
  // object, even if this one stops early.
  server->keysChecked = true;
  // After every wait: the profile may have been locked or another server chosen.
  auto stillCurrent = [&] {
    // Captures by reference; the lambda is used only inside this coroutine's frame.
    return apiServer_ == server && mainController && mainController->wallet == wallet && wallet->pwdBytes;
  };
  const std::string dashes = "_checkForNewKeys -----------------------------------------------------";
  // The requests are made into named tasks first: a temporary inside a co_await expression
  // is miscompiled by GCC 12.
  Task<ServerResponse> groupList = server->sGroupListRequest(own);
  co_await std::move(groupList);
  if (stillCurrent()) {
    Log::d(tag, "_checkForNewKeys; groups: " + std::to_string(server->groups.size()));
    // A copy: the lists may be replaced while a request waits.
    const auto groups = server->groups;
    // The event lists of all groups are fetched first, and then their deposits are examined.
    for (const auto& group : groups) {
      if (!group) continue;
      Task<ServerResponse> events = server->eventsByGroup(own, group, std::optional<bool>(true));
      co_await std::move(events);
      if (!stillCurrent()) break;
    }
    for (const auto& group : groups) {
      if (!stillCurrent() || !group) break;
      auto it = server->eventsByGroupId.find(group->id);
      if (it == server->eventsByGroupId.end()) continue;
      const auto events = it->second;
      for (const auto& event : events) {
        if (!stillCurrent()) break;
        if (!event || !event->lotCodeDeposited) continue;
        // An event for which the profile already has an account gets no deposit request.
        if (wallet->accountForEvent(*server, event->id, true)) continue;
        const std::shared_ptr<WalletSaver> saver = mainController;
        Task<LotCodeFromDeposit::Fetched> request = LotCodeFromDeposit::requestDeposit(event, server, wallet, saver);
        auto fetched = co_await std::move(request);
        if (!stillCurrent()) break;
        // A failed deposit request skips the event without any message.
        if (fetched.response.errorMessage()) continue;
        Log::d(tag, dashes);
        // With no deposit, or a deposit without a lot code, the participant gets an alert. A
        // deposit recorded before is only logged. Only the last case redeems the code.
        if (!fetched.deposit) {
          showAlert("Fehler", depositText(*event, kDepositUnreadable));
        } else if (fetched.recordedBefore) {
          Log::d(tag, "_checkForNewKeys: lotCodeFromDeposit: old wrong lotCode:  ");
        } else if (!fetched.deposit->lotCode) {
          showAlert("Fehler", depositText(*event, kDepositUnreadable));
        } else {
          Log::d(tag, "_checkForNewKeys: lotCodeFromDeposit: ");
          const std::string code = *fetched.deposit->lotCode;
          Task<CredentialResponse> redeem = wallet->requestCredentialsFromLot(event, code, server, saver);
          CredentialResponse credentials = co_await std::move(redeem);
          if (!stillCurrent()) break;
          if (credentials.submissionOk)
            showAlert("Neue Zugangsschlüssel", depositText(*event, kDepositRedeemed));
          else
            Log::w(tag, "_checkForNewKeys: the deposited lot code of event " + event->id + " was not redeemed");
        }
        Log::d(tag, dashes);
      }
    }
  }
  // Reached on every path, because leaving the loops uses break, never co_return, so the flag
  // always drops.
  checkingNewKeys = false;
  updateMe();
  // Deposits redeemed: the participant's own events change.
  reRequestEvents();
}

Task<void> IndexController::_requestServerData(std::shared_ptr<ApiServer> server) {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  if (!server) co_return;
  Log::d(tag, "_connectToServer; url: " + server->serverUrl);
  const auto wallet = mainController ? mainController->wallet : nullptr;
  const std::shared_ptr<Account> own = wallet ? wallet->wallet : nullptr;
  Task<ServerResponse> request = server->requestServerDetails(own);
  ServerResponse details = co_await std::move(request);
  // User ids are decrypted and the keys checked only when the details arrived and the profile has
  // a password.
  if (details.errorMessage() || !wallet || !wallet->pwdBytes) co_return;
  server->decryptAccountsUserId(*wallet->pwdBytes);
  co_await _checkUsersPubKeyOnServer();
}

Task<void> IndexController::onShortCodeSubmit() {
  auto self = std::static_pointer_cast<IndexController>(shared_from_this());
  Log::d(tag, "onShortCodeSubmit; shortCodeTextController.text: ");
  // The waiting flag blocks a second submit while one runs.
  if (!shortCodeController || serverResponse.waiting) co_return;
  // The submitted text is kept so that the field is cleared later only if it still holds this
  // text.
  const std::string submitted = shortCodeController->shortCodeTextController->text();
  std::shared_ptr<Account> account;
  serverResponse.waiting = true;
  errorMessage.reset();
  updateMe();
  Task<std::optional<ErrorMessage>> resolve = shortCodeController->getShortCutEnvironment(submitted);
  errorMessage = co_await std::move(resolve);
  if (errorMessage) {
    Log::w(tag, "onShortCodeSubmit_: currentServer==null or event== null");
    serverResponse.waiting = false;
    updateMe();
    co_return;
  }
  const auto server = shortCodeController->currentServer;
  const auto event = shortCodeController->event;
  const std::string lotCode = shortCodeController->shortCode ? shortCodeController->shortCode->lotCode : "";
  co_await _requestServerData(server);
  const auto wallet = mainController ? mainController->wallet : nullptr;
  if (event && wallet && wallet->pwdBytes) {
    account = wallet->accountForEvent(*server, event->id, true);
    // An existing account with a code redeems nothing. The same code passes silently; a different
    // one gets an alert saying it was not redeemed.
    if (account && !lotCode.empty()) {
      Log::w(tag, "onShortCodeSubmit -> valid account exists");
      if (account->compareLotCode(lotCode)) {
        Log::d(tag, "onShortCodeSubmit -> same LotCode submitted");
      } else if (auto dialogs = Platform::instance().dialogs) {
        const std::string title = "Zugangsdaten für das Event '" + event->name + " 'bereits vorhanden";
        const std::string text =
            "Du besitzt bereits gültige Zugangsdaten für das Event.\n\nDieser Zugangscode wird daher NICHT eingelöst";
        Task<void> alert = dialogs->alert(title, text, "ok");
        co_await std::move(alert);
      }
    } else if (!account && !lotCode.empty()) {
      const std::shared_ptr<WalletSaver> saver = mainController;
      Task<CredentialResponse> redeem = wallet->requestCredentialsFromLot(event, lotCode, server, saver);
      CredentialResponse credentials = co_await std::move(redeem);
      account = credentials.account;
      // The lot check is examined first, so a failed lot check reports its own response rather
      // than the submission's.
      if (!credentials.lotOk) {
        serverResponse = credentials.lotResponse;
        errorMessage.emplace(serverResponse);
      } else if (!credentials.submissionOk) {
        serverResponse = credentials.submissionResponse;
        errorMessage.emplace(serverResponse);
      }
    }
  }
  serverResponse.waiting = false;
  updateMe();
  // Any error ends the submit here: the field is not cleared and no page opens.
  if (errorMessage) co_return;
  // Cleared only when the field still holds what was submitted.
  if (shortCodeController->shortCodeTextController->text() == submitted) shortCodeController->shortCodeTextController->clear();
  reRequestEvents();
  updateMe();
  // Four outcomes: a valid account opens its voting list; no account but an event opens the lot
  // page; no account and no event opens the server's event list; an invalid account sets an error.
  if (account && account->isValidAccount()) {
    if (wallet && wallet->pwdBytes) server->decryptAccountsUserId(*wallet->pwdBytes);
    currentEvent = event;
    auto page = pushPage<VotingListRoute>(EventObj(server, account, event));
    if (page) runFlow([](Task<std::optional<NoResult>> page) -> Task<void> { co_await std::move(page); }(std::move(*page)));
  } else if (!account && event) {
    // Held here, not registered: a registered one would be handed to the next event list page
    // and outlive it (the lot-code page gets it with its arguments).
    shortCodeEvents_ = std::make_shared<EventController>();
    // The controller initialised here opens the lot page on the home route id.
    shortCodeEvents_->initController(server, homeRouteId);
    shortCodeEvents_->goToVotingLotPage(event);
  } else if (!account) {
    auto page = pushPage<EventListRoute>(server);
    if (page) {
      runFlow([](std::shared_ptr<IndexController> self, Task<std::optional<NoResult>> page) -> Task<void> {
        co_await std::move(page);
        self->updateMe();
      }(self, std::move(*page)));
    }
  } else {
    Log::w(tag, "onShortCodeSubmit; account==null or account is invalid");
    serverResponse.setErrorMessage("Fatal: account==null or account is invalid");
    errorMessage.emplace(serverResponse);
    updateMe();
  }
}

}  // namespace zelvor
