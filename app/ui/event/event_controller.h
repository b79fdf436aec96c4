// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EventController: the events of one server, group by group, and the lot-code entry of one of
// them. The event list page makes it; the lot-code page opened from there shares it. A group
// chosen here is remembered per server in the profile's own store and preselected next time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/server_response.h"
#include "platform/http_client.h"
#include "utils/text_value.h"

namespace zelvor {

class Account;
class ApiServer;
class MainController;
struct VotingEvent;
struct Group;

class EventController : public Controller {
 public:
  // Event list.
  static constexpr const char* kTitle = "Veranstaltungen & Abstimmungen";
  static constexpr const char* kGroupCardTitle = "Bitte wähle eine Gruppe aus";
  static constexpr const char* kFilterLabel = "Veranstaltungsfilter:";
  static constexpr const char* kFilterOpen = "laufende";
  static constexpr const char* kFilterClosed = "beendete";
  static constexpr const char* kFilterWithLotCode = "mit Zugangsdaten";
  static constexpr const char* kNoEvents = "In dieser Gruppe finden zur Zeit keine Veranstaltung statt.";
  static constexpr const char* kEventCardTitle = "Bitte wähle die Veranstaltung, an der Du teilnehmen möchten: ";
  // Lot-code page.
  static constexpr const char* kLotTitle = "Anmeldung";
  static constexpr const char* kLotCardTitle = "Bitte gebe Deinen Teilnahmecode ein";
  static constexpr const char* kLotCardSubtitle =
      "Um mit abzustimmen, ist ein Teilnahmecode erforderlich. Du erhälst diesen in der Regel vom "
      "Veranstaltungsleiter.";
  static constexpr const char* kLotLabel = "Teilnahmecode";
  static constexpr const char* kSubmitButton = "Anmelden";
  static constexpr const char* kUndecryptableTitle = "Timecodes für diese Abstimmung konnte nicht entschlüsselt werden";
  static constexpr const char* kBackButton = "Zurück";
  static constexpr const char* kWithoutButton = "Weiter ohne Anmeldung (Abstimmen nicht möglich)";
  // Asked before a code re-keys an event account that works.
  static constexpr const char* kReKeyTitle = "Neuer Teilnahmecode";
  static constexpr const char* kReKeyMessage =
      "Für diese Veranstaltung hast Du bereits gültige Zugangsdaten. Mit dem neuen Teilnahmecode "
      "werden sie ersetzt. Fortfahren?";
  static constexpr const char* kReKeyOk = "Ersetzen";
  // The six paragraphs of the undecryptable-account card, joined by empty lines.
  static std::string undecryptableText();

  // What the profile holds for a group on the server (the group icon's colour: keyed green,
  // bare red, both orange, none the default).
  enum class GroupHolding { none, keyed, bare, both };
  // The icon before an event's title.
  enum class EventIcon { usableAccount, unusableAccount, noAccount };
  // What an event tile shows.
  struct EventTile {
    EventIcon icon = EventIcon::noAccount;
    bool boldTitle = false;        // an account is present
    std::string subtitle;          // the short description ("" for none)
    std::string countText;         // "neu: X (von Y)" for a usable account, else "offen: N"
    bool countGreen = false;       // "neu: …" is green
    bool countBold = false;        // … and bold while X > 0
    std::string finishedText;      // "beendet: N"
    bool selected = false;         // the event opened last from this list
    bool opensVotingList = false;  // a tap opens the voting list, else the lot-code page
  };
  // Which card the lot-code page shows for its event.
  enum class LotCard { entry, undecryptable };

  // client: nullptr for HttpClient::create() (tests give a fake).
  explicit EventController(std::shared_ptr<HttpClient> client = nullptr);
  ~EventController() override;

  ServerResponse serverResponse;
  // The event account handed to the voting list (set by goToVotingPage).
  std::shared_ptr<Account> account;
  // The group shown; the empty group (id "") while none is chosen. Never nullptr after init.
  std::shared_ptr<Group> selectedGroup;
  std::shared_ptr<VotingEvent> selectedEvent;
  std::shared_ptr<VotingEvent> currentEvent;
  std::vector<std::shared_ptr<VotingEvent>> events;
  bool eventFilterClosed = false;
  bool eventFilterOpen = true;
  bool eventFilterWithLotCode = false;
  // The lot-code entry (a secret: never logged, wiped after success and when the page closes).
  std::shared_ptr<TextValue> lotCodeTextController = std::make_shared<TextValue>();
  std::shared_ptr<MainController> mainController;

  const std::shared_ptr<ApiServer>& apiServer() const { return apiServer_; }
  void setApiServer(std::shared_ptr<ApiServer> server);

  // The page's server: fresh response, empty entry, the remembered group (or the empty group).
  // The route is the page's; the controller needs none of its own (the lot-code page keeps its
  // own route id).
  void initController(std::shared_ptr<ApiServer> server, int routeId);
  // After the page's first frame: fetches the events of the selected group.
  void onPostFrameCallback();
  void updateMe();

  // The unlocked profile's account for the event on the server (keys not required).
  std::shared_ptr<Account> accountForEvent(const VotingEvent& event) const;
  std::shared_ptr<Account> accountForCurrentEvent() const;
  // `events` after the three filters.
  std::vector<std::shared_ptr<VotingEvent>> activeEventsForGroup() const;

  // The drop-down's entries: the empty group only while none is chosen, then the server's
  // groups in its order.
  std::vector<std::shared_ptr<Group>> groupEntries() const;
  static GroupHolding groupHolding(const ApiServer& server, const Group& group);
  EventTile eventTile(const VotingEvent& event) const;

  // A choice in the drop-down (the empty group does nothing).
  void chooseGroup(std::shared_ptr<Group> group);
  Task<void> onGroupsChanges(std::shared_ptr<Group> group);
  Task<ServerResponse> requestEvents(std::shared_ptr<Group> group, std::optional<bool> force = std::nullopt);
  // The app bar's refresh: groups and events anew.
  void refresh();
  Task<void> onRefresh();

  void onEventFilterOpen(bool value);
  void onEventFilterClosed(bool value);
  void onEventFilterWithLotCode(bool value);
  void updateEventFilter();

  // A tap on an event tile: the voting list with a usable account, else the lot-code page.
  void onEventTapped(std::shared_ptr<VotingEvent> event);
  void goToVotingLotPage(std::shared_ptr<VotingEvent> event);
  void goToVotingPage(std::shared_ptr<VotingEvent> event);
  bool votingAllowNext() const;

  // --- Lot-code page ---
  LotCard lotCard(const VotingEvent& event) const;
  // The current event's pattern ("" when it has none: no mask, no check digits).
  std::string lotCodePattern() const;
  // The current event's code characters are digits only (numeric input).
  bool lotCodeIsNumeric() const;
  // The entry passes the check (false while a request runs); without a pattern: not empty.
  bool _checkLotCodeField() const;
  // "Anmelden" and Enter: the entry passes and no request runs.
  bool allowLotCodeSubmit() const;
  void onInputChanged();
  // "Anmelden" or Enter: redeems the entry when allowed; asks first when the event already
  // has a usable account. routeId: the lot-code page's route (removed after success).
  void onEventLotCodeSubmit(int routeId);
  Task<void> _onEventLotCodeSubmit(int routeId);
  // The lot-code page closes: the entry is wiped.
  void onLotPageClosed();

 private:
  void runFlow(Task<void> flow);
  std::shared_ptr<Account> accountForGroup(const Group& group) const;
  // The group last chosen on this server (from the per-profile store), if the server lists it.
  std::shared_ptr<Group> rememberedGroup() const;
  std::shared_ptr<HttpClient> client_;
  std::shared_ptr<ApiServer> apiServer_;
  // The lot-code page opened from this list (0 when none is open).
  int lotRouteId_ = 0;
  // Each group change or refresh takes the next number; a reply of an older one is dropped.
  uint64_t requestGeneration_ = 0;
  // The re-key question is open: no second submission meanwhile.
  bool askPending_ = false;
};

}  // namespace zelvor
