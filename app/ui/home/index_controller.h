// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IndexController: the hub of the application and the controller of the home screen. It holds
// the connected voting server, the participant's own events, the short-code field's owner and
// the flags the home screen draws from; it runs the start-up sequence of the screens, the
// unlocking of a profile, the navigation to every other screen and the fetching of the
// participant's events. The home page registers it with its route; IndexController::to()
// finds it. Which cards the home shows and what happens when it appears are decided here; the
// page only draws. Navigation (the routes of ui/routes.h), dialogs and the window go through
// the core platform interfaces. It redraws on every change of MainController (current profile,
// settings).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/error_message.h"
#include "objects/server_response.h"
#include "ui/home/event_obj.h"

namespace zelvor {

class ApiServer;
class EventController;
class MainController;
class ShortCodeController;
class UrlParams;
class Wallet;

class IndexController : public Controller {
 public:
  // What the body shows (the message bar comes first in every state, the update card last
  // while newVersionAvailable); visibleCards() names the cards of the state.
  enum class HomeState {
    notReady,                   // "loading..."
    noProfile,                  // welcome card, create card, import card
    lockedSimple,               // welcome block with "Weiter"
    lockedExtended,             // profile list card, create card, import card
    unlockedSimple,             // short-code card, event card
    unlockedExtendedNoServer,   // short-code card, event card, connect card
    unlockedExtendedConnected,  // short-code card, event card, [registration], browse, [new keys], connected
  };

  enum class RegistrationCard { none, registrationRequired, registrationRepeat };

  // The values of the home menu's entries, in menu order.
  enum class MenuItem { exportWallet, deleteWallet, appUpdate, multiClient, slowMachine, about, lockWallet };
  struct MenuEntry {
    MenuItem value;
    std::string label;
    bool enabled = true;
    bool isCheckBox = false;
    bool checked = false;  // check boxes only
    bool redDot = false;   // the update entry while a new version is available
  };

  IndexController();
  ~IndexController() override;

  // The registered instance (nullptr while no home page holds one).
  static std::shared_ptr<IndexController> to();

  // --- Fields ---
  std::shared_ptr<MainController> mainController;
  std::shared_ptr<ShortCodeController> shortCodeController;
  // Carries the home screen's busy flag: while its waiting is true the body lies under the veil.
  ServerResponse serverResponse;
  // The failure shown in the message bar (absent: none).
  std::optional<ErrorMessage> errorMessage;
  bool isReady = false;
  bool newVersionAvailable = false;
  bool checkingNewKeys = false;
  bool isInitialized = false;
  bool eventsLoading = false;
  std::shared_ptr<VotingEvent> currentEvent;
  // Absent: not fetched yet.
  std::optional<std::vector<EventObj>> myEvents;

  // The connected server (nullptr: none). The setter logs.
  const std::shared_ptr<ApiServer>& apiServer() const { return apiServer_; }
  void setApiServer(std::shared_ptr<ApiServer> server);

  // Milliseconds between the end of the start-up sequence and _restoreWindow.
  unsigned restoreWindowDelayMs = 5000;
  // Milliseconds between the start of the start-up sequence and the update check (0: at once).
  // The check loads the HTTP and TLS libraries and resolves and connects to the feed's host; the
  // first seconds belong to drawing the home, and the answer only adds a card and a red dot.
  unsigned updateCheckDelayMs = 5000;

  // --- Operations ---
  // The start-up sequence; does its work once.
  Task<void> initController();
  // The home page was drawn (it calls this after every redraw): starts the start-up sequence
  // once, the first fetch of the participant's events once a profile is unlocked, and the
  // new-keys check of a connected server whose keys were not checked yet. Cheap to repeat.
  void onShown();
  // Starts a flow of this controller without waiting for it (the one place where this
  // controller's flows are started, so that they can be bound to its lifetime).
  void runFlow(Task<void> flow);
  // Logs and tells the home screen to redraw.
  void updateMe();

  Task<void> onWalletChoose(std::shared_ptr<Wallet> locked);
  Task<void> goToCreateWallet();
  Task<void> goToImportWallet();
  Task<void> goToServerPage();
  Task<void> goToIdPage();
  Task<void> goToServerUserManagerPage();
  void goToVotingPage(const EventObj& eventObj);
  Task<void> goToAboutPage();
  // The update card and the menu entry "Versionsinformationen & Updates".
  void goToAppUpdatePage();

  // Starts the first fetch of the participant's events (nothing while one runs or once
  // fetched).
  void requestEvents();
  // Forgets the events and starts a new fetch.
  void reRequestEvents();

  void forgetServer();
  void onErrorMessageDismiss();
  Task<void> lockWallet();

  // The menu entry "Benutzerprofil exportieren": the profile export, then a redraw.
  Task<void> exportWallet();
  // The menu's entries with their enabled rules and check marks.
  std::vector<MenuEntry> menuEntries() const;
  // A ticked or cleared check box of the menu ("Erweiterter Modus", "Vereinfachte
  // Darstellung (schneller)"): stores the setting and redraws.
  Task<void> onMenuCheck(MenuItem item, std::optional<bool> value);
  // Asks whether to delete the unlocked profile; on "Löschen" deletes and locks it.
  Task<void> deleteWalletDialog();
  // The label of a profile in the delete dialog: own account's name, else user id, else "".
  static std::string walletLabel(const Wallet& wallet);

  // --- What the home screen draws from ---
  // A current profile whose own account holds both key pairs.
  bool walletUnlocked() const;
  HomeState homeState() const;
  // The named cards the home shows now, in screen order ("welcome", "welcomeBlock",
  // "walletList", "create", "import", "shortCode", "events", "register", "reRegister",
  // "browse", "newKeys", "connected", "connect", "update"); empty while not ready.
  std::vector<std::string> visibleCards() const;
  RegistrationCard registrationCard() const;
  // The new-keys card: the server requires registration and the keys are confirmed.
  bool showNewKeysCard() const;
  // "Zelvor Vote " followed by MainController::currentWalletAppBarTitle.
  std::string appBarTitle() const;

  // Whether the connected server holds the own account's keys (pubKeysOnServerValid: a failed
  // check counts as false).
  Task<void> _checkUsersPubKeyOnServer();
  // --- The new-keys check: lot codes that organisers deposited for the participant ---
  // Whether a check may start now (each refusal is logged).
  bool allowCheckForNewKeys() const;
  // From the connected card's redraws: runs the check when it may start, else tries once more
  // a second later (one pending retry at most).
  void triggerCheckForNewKeys();
  // Fetches the server's groups and events and redeems each deposited lot code the profile
  // does not hold yet; the loop ends when the profile was locked or another server chosen.
  Task<void> checkForNewKeys();
  // --- Short codes ---
  // "weiter" of the short-code card: resolves the code, redeems its lot code, and opens the
  // event's votings, its lot-code page, or the server's event list.
  Task<void> onShortCodeSubmit();
  Task<void> _requestServerData(std::shared_ptr<ApiServer> server);

  // The id of the home page's route (the page sets it); going home pops down to it and the
  // delete path never closes it.
  int homeRouteId = 0;
  // Closes every page above the home route and keeps the home with its state.
  void goHome();

  // Private steps (public for the tests).
  Task<void> _setAppRev();
  // The platform's update check; sets newVersionAvailable (the card and the menu's red dot).
  Task<void> _checkForUpdate();
  void _restoreWindow();
  Task<void> _onWalletDecrypted(std::shared_ptr<Wallet> unlocked);
  Task<void> _requestEventsDetails();
  // Deep links: registers _onUniLink with MainController's UniLinkListener (under the tag) and
  // takes over a link that arrived earlier.
  void _listenToUniLinks();
  // A link's short code replaces the field's text (never submitted); once initialized the
  // window comes to the front and the home redraws. Parameters without a short code change
  // nothing.
  void _onUniLink(const UrlParams& params);

 private:
  // An OK alert that is not awaited.
  void showAlert(const std::string& title, const std::string& text);
  int mainListener_ = 0;
  bool newKeysRetryPending_ = false;
  // The event controller of a lot-code page opened by a short code.
  std::shared_ptr<EventController> shortCodeEvents_;
  std::shared_ptr<ApiServer> apiServer_;
  // Counts the fetches started, so an older fetch that ends after a newer one started does not
  // clear the newer one's loading flag or mix its entries in.
  unsigned fetchGeneration_ = 0;
};

}  // namespace zelvor
