// SPDX-License-Identifier: GPL-3.0-or-later
// The event list's and the lot-code entry's rules without a network: the check digits, the
// group icon's colour, the filters, the event tiles' numbers, which card the lot-code page
// shows and when "Anmelden" may send.
#include "ui/event/event_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "main_controller_harness.h"
#include "main_loop_pump.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/group.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "test_support.h"
#include "ui/routes.h"
#include "utils/crc_pass.h"
#include "wallet_test_util.h"

namespace zelvor {
namespace {

using test::pumpUntil;

// One crcPass call: crcLength is the number of trailing check characters, length the expected code
// length in characters, entry the UTF-8 input and pass the expected result.
struct CrcCase {
  const char* name;
  int64_t crcLength;
  int64_t length;
  const char* entry;
  bool pass;
};

// The cases require the check characters to equal the last crcLength decimal digits of the CRC-32
// over the first length - 1 characters. For "1218" with two check characters, "121" is hashed
// (…318), so the third character is both hashed and compared with the tens digit. "Ä" counts as
// one character, so length 9 passes and its byte count 10 fails. A CRC-32 has at most ten decimal
// digits, so eleven check characters can never pass.
TEST(CrcPass, CheckDigitsOverAllButTheLastCharacter) {
  // CRC-32 of "ABCD-EFG" is 497875833, of "ÄBCD-EFG" 764102240, of "121" 1715864318.
  const CrcCase cases[] = {
      {"right digit, separator counted", 1, 9, "ABCD-EFG3", true},
      {"wrong digit", 1, 9, "ABCD-EFG4", false},
      {"other separator changes the CRC", 1, 9, "ABCD_EFG3", false},
      {"one character short", 1, 9, "ABCD-EF3", false},
      {"one character long", 1, 9, "ABCD-EFG33", false},
      {"non-ASCII character counts once", 1, 9,
       "\xC3\x84"
       "BCD-EFG0",
       true},
      {"non-ASCII with the byte count as length", 1, 10,
       "\xC3\x84"
       "BCD-EFG0",
       false},
      {"two check characters: CRC still over n - 1", 2, 4, "1218", true},
      {"two check characters, first one wrong", 2, 4, "1118", false},
      {"check digit as a non-ASCII character", 1, 9, "ABCD-EFG\xC3\xA4", false},
      {"no check characters", 0, 9, "ABCD-EFG3", false},
      {"negative check characters", -1, 9, "ABCD-EFG3", false},
      {"more check characters than the CRC has digits", 11, 12, "ABCD-EFG3333", false},
      {"more check characters than the code", 5, 4, "1218", false},
      {"empty entry", 1, 0, "", false},
      {"length 0", 1, 0, "ABCD-EFG3", false},
  };
  // Every case runs even after a failure; the case name in the message tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(crcPass(c.crcLength, c.length, c.entry), c.pass) << c.name;
}

// Only id and name are set; every other member keeps Group's defaults.
std::shared_ptr<Group> group(const std::string& id, const std::string& name) {
  auto g = std::make_shared<Group>();
  g->id = id;
  g->name = name;
  return g;
}

// The event's name is its id, and each status becomes one Voting with the id "<event>-v1", "-v2"
// and so on. votingCount is set apart from the statuses, so a test can make the count disagree
// with the votings, as the lagging tile case does.
std::shared_ptr<VotingEvent> event(const std::string& id, std::vector<std::string> statuses, int64_t open,
                                   int64_t finished) {
  auto e = std::make_shared<VotingEvent>(id);
  e->name = id;
  int n = 0;
  for (const auto& status : statuses) {
    auto v = std::make_shared<Voting>();
    v->id = id + "-v" + std::to_string(++n);
    v->status = status;
    e->votings.push_back(v);
  }
  e->votingCount.open = open;
  e->votingCount.finished = finished;
  return e;
}

// Each test gets a running main controller on a temporary data directory and a decrypted profile
// holding one server with the groups "nord" and "sued". It also gets an EventController registered
// for an event list route pushed above the index route.
class EventRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mc = test::startMainController((tmp.path() / "data").string());
    wallet = test::newProfile("Anna", test::units("pw-anna"));
    runSync(mc->onWalletDecrypted(wallet));
    server = std::make_shared<ApiServer>("https://vote.test");
    wallet->addServer(server);
    server->groups = {group("nord", "Ortsverein Nord"), group("sued", "Ortsverein Süd")};
    nav->replaceAll<IndexRoute>();
    listPage = nav->push<EventListRoute>(server);
    // The controller is registered under the list route's id and initialised with that same id, as
    // the list page does.
    c = ControllerRegistry::instance().put(std::make_shared<EventController>(), nav->currentRouteId());
    c->initController(server, nav->currentRouteId());
  }
  void TearDown() override {
    c.reset();
    nav->replaceAll<IndexRoute>();
    test::stopMainController(mc);
  }
  // The marker the new-keys check stores for a deposit it could not decrypt: no key material.
  std::shared_ptr<Account> bareRecord(const std::string& eventId) {
    // The record holds an event id, a user id and an encrypted lot code but no keys. The tile test
    // expects it to give the unusable-account icon and the undecryptable lot card. It is pushed
    // straight into the server's accounts.
    auto a = std::make_shared<Account>(Mode::event);
    a->eventId = eventId;
    a->userId = "1765900000000";
    a->lotCodeEnc = "c2VhbGVk";
    server->accounts->push_back(a);
    return a;
  }

  // Declared first among the members, the temporary directory is destroyed last, after every other
  // member.
  test::TempDir tmp;
  fakes::FakePlatform platform;
  // nav is initialised from platform, which works only because platform is declared above it;
  // members are initialised in declaration order.
  std::shared_ptr<fakes::FakeNavigator> nav = platform.navigator;
  std::shared_ptr<MainController> mc;
  std::shared_ptr<Wallet> wallet;
  std::shared_ptr<ApiServer> server;
  std::shared_ptr<EventController> c;
  std::optional<Task<std::optional<NoResult>>> listPage;
};

// Each row builds its own server so that accounts from earlier rows do not carry over. A keyed
// account gets new keys encrypted under the profile's password, and a bare one only an event id
// and user id. The rows require the group to match the part of the event id before "/", or a whole
// id without "/". So "nordost/jhv" does not count for "nord" although it starts with it.
TEST_F(EventRulesTest, GroupIconColourFollowsTheAccountsOfTheGroup) {
  using H = EventController::GroupHolding;
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, bool>> accounts;  // event id, keyed
    H holding;
  };
  const Row rows[] = {
      {"none", {}, H::none},
      {"keyed only", {{"nord/jhv", true}}, H::keyed},
      {"bare only", {{"nord/jhv", false}}, H::bare},
      {"both", {{"nord/jhv", true}, {"nord/wahl", false}}, H::both},
      {"other group only", {{"sued/jhv", true}}, H::none},
      {"same prefix is no match", {{"nordost/jhv", true}}, H::none},
      {"short id is its own group", {{"nord", true}}, H::keyed},
  };
  for (const auto& r : rows) {
    auto s = std::make_shared<ApiServer>("https://vote.test");
    for (const auto& [eventId, keyed] : r.accounts) {
      auto a = std::make_shared<Account>(Mode::event);
      a->eventId = eventId;
      a->userId = "p";
      if (keyed) {
        a->createNewKeys();
        a->encryptKeys(test::units("pw-anna"));
      }
      s->accounts->push_back(a);
    }
    EXPECT_EQ(EventController::groupHolding(*s, *group("nord", "Nord")), r.holding) << r.name;
  }
}

// Without a remembered group, the empty group is selected and listed ahead of both server groups.
// Once "sued" is remembered and initController runs again, "sued" is preselected and the empty
// entry is dropped, leaving two entries.
TEST_F(EventRulesTest, RememberedGroupIsPreselectedAndTheEmptyEntryOnlyWhileNoneIsChosen) {
  EXPECT_EQ(c->selectedGroup->id, "");
  auto entries = c->groupEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->id, "");
  EXPECT_EQ(entries[1]->id, "nord");

  ASSERT_TRUE(mc->userBox->setLastGroupIdByServer(server->serverUrl, "sued"));
  c->initController(server, nav->currentRouteId());
  EXPECT_EQ(c->selectedGroup->id, "sued");
  entries = c->groupEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->id, "nord");

  // A group the server no longer lists gives the empty group.
  ASSERT_TRUE(mc->userBox->setLastGroupIdByServer(server->serverUrl, "west"));
  // "west" is remembered but is not among the server's groups, so initController falls back to the
  // empty group.
  c->initController(server, nav->currentRouteId());
  EXPECT_EQ(c->selectedGroup->id, "");
}

// The open filter keeps the running events and the closed filter the finished one. The lot-code
// filter narrows the list to events the wallet holds an account for, whatever the other two say.
// With both the open and closed filters off, nothing is shown.
TEST_F(EventRulesTest, FiltersKeepRunningFinishedAndHeldEvents) {
  auto running = event("nord/running", {"open", "finished"}, 1, 1);
  auto finished = event("nord/finished", {"finished", "closed"}, 0, 2);
  auto held = event("nord/held", {"open"}, 1, 0);
  test::addEventAccount(*wallet, server, held->id, "p-held");
  c->events = {running, finished, held};
  struct Row {
    bool open, closed, withLotCode;
    std::vector<std::shared_ptr<VotingEvent>> shown;
  };
  const Row rows[] = {
      {true, false, false, {running, held}},  // the start: "laufende" only
      {false, true, false, {finished}},       //
      {true, true, false, {running, finished, held}},
      {false, false, false, {}},
      {true, false, true, {held}},
      {true, true, true, {held}},
  };
  // All three filters are set in every row, so no row depends on the state left by the row before.
  for (const auto& r : rows) {
    c->onEventFilterOpen(r.open);
    c->onEventFilterClosed(r.closed);
    c->onEventFilterWithLotCode(r.withLotCode);
    EXPECT_EQ(c->activeEventsForGroup(), r.shown) << r.open << r.closed << r.withLotCode;
  }
}

// The new count is the open count minus the account's saved votes: "fresh" has open 2 and one
// vote, giving "neu: 1 (von 2)". "lagging" has open 1 but two votes, and 1 - 2 = -1 is shown as 0
// and no longer bold. A keyless record still makes the title bold but shows "offen" and does not
// open the voting list. Without any account, the tile offers the lot-code entry card.
TEST_F(EventRulesTest, TilesShowTheAccountAndCountsThatNeverGoNegative) {
  using I = EventController::EventIcon;
  auto fresh = event("nord/fresh", {"open", "open", "finished"}, 2, 1);
  auto usable = test::addEventAccount(*wallet, server, fresh->id, "p-1");
  usable->saveVoted(fresh->votings[0]->id);

  auto t = c->eventTile(*fresh);
  EXPECT_EQ(t.icon, I::usableAccount);
  EXPECT_TRUE(t.boldTitle);
  EXPECT_EQ(t.countText, "neu: 1 (von 2)");
  EXPECT_TRUE(t.countGreen);
  EXPECT_TRUE(t.countBold);
  EXPECT_EQ(t.finishedText, "beendet: 1");
  EXPECT_TRUE(t.opensVotingList);
  EXPECT_FALSE(t.selected);

  // The count lags behind: two votes on open votings, the count says one.
  auto lagging = event("nord/lagging", {"open", "open"}, 1, 0);
  auto voter = test::addEventAccount(*wallet, server, lagging->id, "p-2");
  for (const auto& v : lagging->votings) voter->saveVoted(v->id);
  // Making lagging the selected event is what turns its tile's selected flag on, unlike the fresh
  // tile above.
  c->selectedEvent = lagging;
  t = c->eventTile(*lagging);
  EXPECT_EQ(t.countText, "neu: 0 (von 1)");
  EXPECT_FALSE(t.countBold);
  EXPECT_TRUE(t.selected);

  auto undecryptable = event("nord/bare", {"open"}, 1, 0);
  bareRecord(undecryptable->id);
  t = c->eventTile(*undecryptable);
  EXPECT_EQ(t.icon, I::unusableAccount);
  EXPECT_TRUE(t.boldTitle);
  EXPECT_EQ(t.countText, "offen: 1");
  EXPECT_FALSE(t.opensVotingList);
  EXPECT_EQ(c->lotCard(*undecryptable), EventController::LotCard::undecryptable);

  auto none = event("nord/none", {"open"}, 3, 4);
  t = c->eventTile(*none);
  EXPECT_EQ(t.icon, I::noAccount);
  EXPECT_FALSE(t.boldTitle);
  EXPECT_EQ(t.countText, "offen: 3");
  EXPECT_FALSE(t.countGreen);
  EXPECT_EQ(t.finishedText, "beendet: 4");
  EXPECT_EQ(c->lotCard(*none), EventController::LotCard::entry);
}

// With pattern "####-###" and one check character, only the full "ABCD-EF1" passes. "ABCD-EF5" has
// the wrong check digit and "ABCD-EF" lacks one. While the event has no account, votingAllowNext
// follows the same rule.
TEST_F(EventRulesTest, AnmeldenFollowsTheCheckDigitsOrAnyEntryWithoutPattern) {
  auto e = event("nord/jhv", {"open"}, 1, 0);
  e->lotCodeRules.pattern = "####-###";
  e->lotCodeRules.crcLength = 1;
  c->currentEvent = e;
  struct Row {
    const char* entry;
    bool allowed;
  };
  // CRC-32 of "ABCD-EF" is 344026481 (hence 1).
  for (const Row& r :
       {Row{"", false}, Row{"ABCD-EF", false}, Row{"ABCD-EF5", false}, Row{"ABCD-EF1", true}}) {
    c->lotCodeTextController->setText(r.entry);
    EXPECT_EQ(c->allowLotCodeSubmit(), r.allowed) << r.entry;
    EXPECT_EQ(c->votingAllowNext(), r.allowed) << r.entry;
  }
  // Waiting: neither the button nor Enter.
  c->serverResponse.waiting = true;
  // While a request is waiting, submitting is refused even for the valid "ABCD-EF1" still in the
  // field.
  EXPECT_FALSE(c->allowLotCodeSubmit());
  c->serverResponse.waiting = false;

  // An account for the event lets the participant on, but "Anmelden" still needs a code.
  test::addEventAccount(*wallet, server, e->id, "p-1");
  // An account for the event is enough for votingAllowNext, but submitting still needs a code that
  // passes the check digits.
  c->lotCodeTextController->setText("ABCD-EF5");
  EXPECT_TRUE(c->votingAllowNext());
  EXPECT_FALSE(c->allowLotCodeSubmit());

  // No pattern: no mask, no check digits; any entry that is not blank.
  auto plain = event("nord/plain", {"open"}, 1, 0);
  // An empty pattern switches off both the mask and the check digits; blank entries, spaces only
  // included, are still refused.
  plain->lotCodeRules.pattern = "";
  c->currentEvent = plain;
  EXPECT_EQ(c->lotCodePattern(), "");
  for (const Row& r : {Row{"", false}, Row{"   ", false}, Row{"x", true}}) {
    c->lotCodeTextController->setText(r.entry);
    EXPECT_EQ(c->allowLotCodeSubmit(), r.allowed) << "'" << r.entry << "'";
  }

  // lotCodeIsNumeric holds only while charList consists of digits alone; one added letter turns it
  // false.
  plain->lotCodeRules.charList = "0123456789";
  EXPECT_TRUE(c->lotCodeIsNumeric());
  plain->lotCodeRules.charList = "0123456789A";
  EXPECT_FALSE(c->lotCodeIsNumeric());
}

// Opening the lot page passes the controller and the event as route arguments and makes the event
// both current and selected. Closing the page through onLotPageClosed empties the entry.
TEST_F(EventRulesTest, OpeningTheLotPageWipesAnEntryOfAnotherEventAndClosingItWipesTheEntry) {
  auto a = event("nord/a", {"open"}, 1, 0);
  c->goToVotingLotPage(a);
  ASSERT_EQ(nav->top(), "EventLotPage");
  const auto* args = nav->topArg<EventLotRoute>();
  ASSERT_TRUE(args);
  EXPECT_EQ(args->controller, c);
  EXPECT_EQ(args->event, a);
  EXPECT_EQ(c->currentEvent, a);
  EXPECT_EQ(c->selectedEvent, a);
  c->lotCodeTextController->setText("ABCD-EF1");
  c->onLotPageClosed();
  EXPECT_EQ(c->lotCodeTextController->text(), "");

  c->lotCodeTextController->setText("ABCD-EF1");
  // This time the page is popped without onLotPageClosed. The entry survives until the lot page is
  // opened for "nord/b", an event other than the one the code was typed for.
  nav->pop();
  c->goToVotingLotPage(event("nord/b", {"open"}, 1, 0));
  EXPECT_EQ(c->lotCodeTextController->text(), "");
}

// What happens after leaving the voting list depends on how it was reached. Reached over the lot
// page, that page is removed with it; reached straight from the event list, nothing below the
// voting list is touched.
TEST_F(EventRulesTest, BackFromTheVotingListClosesOnlyALotPageBelowIt) {
  auto e = event("nord/a", {"open"}, 1, 0);
  // From the lot page without an account: the lot page goes too.
  c->goToVotingLotPage(e);
  c->goToVotingPage(e);
  ASSERT_EQ(nav->top(), "VotingListPage");
  nav->pop();
  // The lot page is removed only after the pop, so the test pumps the main loop until the event
  // list is on top.
  ASSERT_TRUE(pumpUntil([&] { return nav->top() == "EventListPage"; }));

  // Straight from the list (the lot page is not open): the list stays.
  c->currentEvent = e;
  c->goToVotingPage(e);
  nav->pop();
  // The flow that waited for the voting list has ended (nothing is left to run).
  while (detail::iterateMainContext(false)) {
  }
  // The main context is drained first, so that any flow still able to close a page has run before
  // this check.
  EXPECT_EQ(nav->top(), "EventListPage");
}

// Submitting a code for an event that already holds a working account first asks for confirmation
// with kReKeyMessage. The fake dialog answers no, so no request starts and the lot page keeps the
// entry.
TEST_F(EventRulesTest, RedeemingOverAWorkingAccountAsksFirst) {
  auto e = event("nord/jhv", {"open"}, 1, 0);
  e->lotCodeRules.pattern = "####-###";
  test::addEventAccount(*wallet, server, e->id, "p-1");
  c->goToVotingLotPage(e);
  c->lotCodeTextController->setText("ABCD-EF1");
  platform.dialogs->defaultAnswer = false;
  c->onEventLotCodeSubmit(nav->currentRouteId());
  // The question is asked asynchronously, so the main loop is pumped until the fake dialog has
  // recorded a call.
  ASSERT_TRUE(pumpUntil([&] { return !platform.dialogs->calls.empty(); }));
  EXPECT_EQ(platform.dialogs->calls[0].kind, "confirm");
  EXPECT_EQ(platform.dialogs->calls[0].message, EventController::kReKeyMessage);
  // Declined: nothing was sent, the page and the entry stay.
  EXPECT_FALSE(c->serverResponse.waiting);
  EXPECT_EQ(nav->top(), "EventLotPage");
  EXPECT_EQ(c->lotCodeTextController->text(), "ABCD-EF1");
}

}  // namespace
}  // namespace zelvor
