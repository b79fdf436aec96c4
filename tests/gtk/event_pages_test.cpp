// SPDX-License-Identifier: GPL-3.0-or-later
// The event list and the lot-code page in the real window, each drawn from the event
// controller's state (set field by field): tiles, icons, counts, the group drop-down with its
// coloured icons, the filters, the cards of the lot-code page, the veil and the message bar;
// and each control reaching its operation. Which state the controller reaches is its own tests'
// business. A screenshot of each state is kept under build/tests/screenshots.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <filesystem>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/error_message_snack_bar_controller.h"
#include "controller/main_controller.h"
#include "gtk_test_support.h"
#include "my_app.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/group.h"
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "offline_http_client.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "ui/event/event_list_page.h"
#include "ui/event/event_lot_page.h"
#include "ui/home/index_page.h"
#include "ui/routes.h"
#include "utils/crc_pass.h"
#include "utils/date_time.h"
#include "utils/s_util_date.h"
#include "widgets/card_widget.h"
#include "widgets/loader_box.h"
#include "widgets/read_more_text.h"
#include "widgets/text_field_widget.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using gtktest::accessibleName;
using gtktest::hasText;
using gtktest::pump;
using gtktest::pumpUntil;
using Holding = EventController::GroupHolding;

// Counts every Gtk::Separator in the widget tree, including w itself, by recursing through
// containers depth first; the list test expects exactly one per tile on the event card.
int countSeparators(Gtk::Widget& w) {
  int n = dynamic_cast<Gtk::Separator*>(&w) ? 1 : 0;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) n += countSeparators(*child);
  return n;
}
// Returns the name of action 0 of w's ATK object. It returns an empty string when the accessible
// implements no action, has none, or reports a null name, so a mismatch shows as an empty string
// rather than a crash.
std::string firstActionName(Gtk::Widget& w) {
  AtkObject* a = gtk_widget_get_accessible(w.gobj());
  if (!ATK_IS_ACTION(a) || atk_action_get_n_actions(ATK_ACTION(a)) < 1) return "";
  const char* name = atk_action_get_name(ATK_ACTION(a), 0);
  return name ? name : "";
}
bool hasClass(Gtk::Widget& w, const char* cls) {
  return w.get_style_context()->has_class(cls);
}
// The colour the style sheet gives w's text or symbolic icon.
Gdk::RGBA cssColor(Gtk::Widget& w) {
  // Reads the colour for the widget's current state flags, so a hovered or focused widget can
  // yield a different colour than its normal state.
  return w.get_style_context()->get_color(w.get_state_flags());
}
bool sameColor(const Gdk::RGBA& a, const Gdk::RGBA& b) {
  // Channels are doubles in 0..1; a tolerance of 0.02 is about five of 255 steps and absorbs
  // rounding between hex strings and the style sheet. For example, 0x4C gives 76/255 ≈ 0.298, and
  // that matches anything from about 0.279 to 0.318.
  auto near = [](double x, double y) { return std::abs(x - y) < 0.02; };
  return near(a.get_red(), b.get_red()) && near(a.get_green(), b.get_green()) &&
         near(a.get_blue(), b.get_blue()) && near(a.get_alpha(), b.get_alpha());
}
// The colour (without alpha) of the most opaque pixel of a symbolic icon.
std::optional<Gdk::RGBA> inkColor(const Glib::RefPtr<Gdk::Pixbuf>& icon) {
  // Only RGBA pixbufs are read. Without an alpha channel there is no "most opaque" pixel to
  // choose.
  if (!icon || icon->get_n_channels() != 4) return std::nullopt;
  const guint8* px = icon->get_pixels();
  const guint8* best = nullptr;
  for (int y = 0; y < icon->get_height(); ++y)
    for (int x = 0; x < icon->get_width(); ++x) {
      // Rows are addressed through the rowstride, because a row can be padded beyond width × 4
      // bytes.
      const guint8* p = px + y * icon->get_rowstride() + x * 4;
      // The strict comparison keeps the first pixel of the highest alpha in row-major order.
      if (!best || p[3] > best[3]) best = p;
    }
  // A fully transparent icon has no ink, so it gives nullopt, just as a missing icon does.
  if (!best || best[3] == 0) return std::nullopt;
  Gdk::RGBA c;
  // Multiplying by 257 maps 8-bit channels onto 16 bits exactly, so 255 × 257 = 65535 and 0x4C
  // (76) becomes 19532. Alpha is forced to full, which is why the comparison with it uses sameRgb.
  c.set_rgba_u(best[0] * 257, best[1] * 257, best[2] * 257, 65535);
  return c;
}
// Ignores alpha, because inkColor always reports an opaque colour while the expected holding
// colours come from the drop-down itself.
bool sameRgb(const Gdk::RGBA& a, const Gdk::RGBA& b) {
  auto near = [](double x, double y) { return std::abs(x - y) < 0.02; };
  return near(a.get_red(), b.get_red()) && near(a.get_green(), b.get_green()) &&
         near(a.get_blue(), b.get_blue());
}

// Sends a left click (press and release) at x, y of the tile, as the pointer would.
void clickAt(Gtk::Button& tile, int x, int y) {
  // The button's input-only event window receives pointer events in GTK 3, so the synthetic events
  // are addressed to it and not to the tile's parent window.
  GdkWindow* window = gtk_button_get_event_window(tile.gobj());
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  // The button's input window covers its allocation: tile coordinates are window coordinates.
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    // The event takes its own reference to the window, because gdk_event_free releases the window
    // the event holds.
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.button = 1;
    e->button.x = x;
    e->button.y = y;
    e->button.time = GDK_CURRENT_TIME;
    // Gives the event the default seat's pointer device, as a real pointer event would carry one.
    gdk_event_set_device(e, pointer);
    // Dispatches synchronously to the widget that owns the window. Press and release both go
    // through the button's own handlers, so a "clicked" results only when both land on it.
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
  // Lets the handlers queued by the click, such as a route push or a text toggle, run before the
  // caller checks the result.
  pump();
}

// A response whose only content is an error text. The page shows it in the message bar as
// "[ERROR]: " followed by the text.
ServerResponse failure(const std::string& text) {
  ServerResponse r;
  r.setErrorMessage(text);
  return r;
}

std::shared_ptr<Group> group(const std::string& id, const std::string& name) {
  auto g = std::make_shared<Group>();
  g->id = id;
  g->name = name;
  return g;
}

std::shared_ptr<Voting> voting(const std::string& id, const std::string& status) {
  auto v = std::make_shared<Voting>();
  v->id = id;
  v->status = status;
  return v;
}

// An event account; keyed: with its wrapped keys (usable), else the bare record of a deposit
// that could not be decrypted.
std::shared_ptr<Account> account(const std::string& eventId, bool keyed,
                                 std::vector<std::string> voted = {}) {
  // The user id is derived from the event id, so the account for "verein/1" gets
  // "teilnehmer-verein/1".
  auto a = std::make_shared<Account>(Mode::event);
  a->eventId = eventId;
  a->userId = "teilnehmer-" + eventId;
  // Only keyed accounts get the two encrypted keys, each 64 placeholder characters. Unkeyed ones
  // leave both fields unset, which the pages treat as a record they cannot use.
  if (keyed) {
    a->privateKeyXEnc = std::string(64, 'x');
    a->privateKeyEdEnc = std::string(64, 'e');
  }
  // voted lists the ids of votings already voted on. The versammlung account lists "v1", so one of
  // its two open votings counts as new.
  a->votings = std::move(voted);
  return a;
}

// The server of these tests: four groups, one for each holding, and three events in "verein".
struct Fixture {
  std::shared_ptr<ApiServer> server = std::make_shared<ApiServer>("https://vote.example.org/api/");
  std::shared_ptr<Group> verein = group("verein", "Sportverein Grünwald");
  std::shared_ptr<Group> vorstand = group("vorstand", "Vorstand");
  std::shared_ptr<Group> beirat = group("beirat", "Beirat");
  std::shared_ptr<Group> gaeste = group("gaeste", "Gäste");
  // A usable account; two open votings, one of them voted on.
  std::shared_ptr<VotingEvent> versammlung = std::make_shared<VotingEvent>();
  // An account without keys; no open voting.
  std::shared_ptr<VotingEvent> wahl = std::make_shared<VotingEvent>();
  // No account; one open voting and a long description.
  std::shared_ptr<VotingEvent> satzung = std::make_shared<VotingEvent>();

  Fixture() {
    // This order is the drop-down's order: rows 1 to 4 follow the empty entry at row 0.
    server->groups = {verein, vorstand, beirat, gaeste};
    // The counts are set apart from the votings vector and are what the tiles print. wahl has a
    // single closed voting but finished = 3, which shows as "beendet: 3".
    auto fill = [](VotingEvent& e, const std::string& id, const std::string& name,
                   std::vector<std::shared_ptr<Voting>> v, int64_t open, int64_t finished) {
      e.id = id;
      e.name = name;
      e.votings = std::move(v);
      e.votingCount.open = open;
      e.votingCount.finished = finished;
    };
    fill(*versammlung, "verein/1", "Mitgliederversammlung 2026", {voting("v1", "open"), voting("v2", "open")},
         2, 1);
    fill(*wahl, "verein/2", "Vorstandswahl", {voting("w1", "closed")}, 0, 3);
    fill(*satzung, "verein/3", "Satzungsänderung", {voting("s1", "open")}, 1, 0);
    std::string description;
    // Sixty numbered words make a description long enough to run past three lines in a tile, so
    // ReadMoreText collapses it.
    for (int i = 0; i < 60; ++i) description += "Beschreibung" + std::to_string(i) + " ";
    satzung->clientData.shortDescription = description;
    // Only versammlung has a date, so it is the one event whose lot-page head title carries a
    // short date before the name.
    versammlung->date = *DateTime::local(2026, 3, 5, 18, 0, 0, 0);
    versammlung->clientData.shortDescription = "Jährliche Versammlung aller Mitglieder";
    // The account list fixes each group's holding. verein has a keyed and a bare record (both),
    // vorstand a keyed one (keyed), beirat a keyed and a bare one (both), and gaeste none.
    server->accounts->push_back(account("verein/1", true, {"v1"}));
    server->accounts->push_back(account("verein/2", false));
    server->accounts->push_back(account("vorstand/7", true));
    server->accounts->push_back(account("beirat/1", true));
    server->accounts->push_back(account("beirat/2", false));
  }
  // This order is the order of the tiles on the list.
  std::vector<std::shared_ptr<VotingEvent>> events() const { return {versammlung, wahl, satzung}; }
};

class EventPagesTest : public ::testing::Test {
 protected:
  // Clearing the registry first keeps controllers from an earlier test out of this one. The data
  // directory and the HTTP factory must be in place before the main controller initialises,
  // because its storage and clients are created during initController.
  void SetUp() override {
    ControllerRegistry::instance().clear();
    // mkdtemp rewrites the six X characters in place, so the template has to be a writable array
    // rather than a string literal.
    char tmpl[] = "/tmp/zelvor-events-XXXXXX";
    dataDir = mkdtemp(tmpl);
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    // Every client the factory makes shares the same requested vector through the copied
    // shared_ptr, so the test sees each URL any page asked for.
    HttpClient::setFactory(
        [requested = requested] { return std::make_shared<gtktest::OfflineHttpClient>(requested); });
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    // An unlocked profile (its accounts live on the server record of the fixture).
    mc->wallet = std::make_shared<Wallet>();
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 760);
    window->add(engineView);
    // Mounting the app into engineView makes the navigator push the home page, which SetUp then
    // waits on. An ASSERT failure here stops the test before its body runs.
    MyApp::mount(GTK_WIDGET(engineView.gobj()));
    window->show_all();
    auto* home = dynamic_cast<IndexPage*>(nav().topPage());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(pumpUntil([home] { return home->controller()->isReady; }, "the home's start-up"));
  }
  // The order mirrors SetUp. The message bar is hidden and the window destroyed before the
  // navigator is reset; the storage boxes are closed before the registry drops their controller;
  // the data directory goes last.
  void TearDown() override {
    ErrorMessageSnackBarController::to()->hide();
    pending.clear();
    window.reset();
    Platform::instance().navigator.reset();
    // appBox and userBox may be absent, so their inner boxes are looked up only when present, and
    // null entries are skipped.
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
    ControllerRegistry::instance().clear();
    HttpClient::setFactory(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dataDir, ec);
  }

  // Assumes the platform's navigator is the GTK one; the cast is unchecked.
  GtkNavigator& nav() { return *std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator); }
  template <typename P>
  P* top() {
    // Yields nullptr when the top page is of another type, which the waits below use as their
    // condition.
    return dynamic_cast<P*>(nav().topPage());
  }
  // The event list of the fixture's server, drawn and done with what it does when it appears
  // (offline: nothing arrives).
  EventListPage& openList() {
    // The push's task is spawned rather than awaited, so the test goes on while the route stays on
    // the stack. Its done flag is kept in pending until TearDown.
    pending.push_back(spawnHeld(nav().push<EventListRoute>(fx.server)));
    auto* page = top<EventListPage>();
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(pumpUntil([page] { return page->firstFrameDone(); }, "the event list drawn"));
    // Waits for the start request the controller makes on appearing. Offline it ends without
    // events, so the list starts with no group.
    EXPECT_TRUE(pumpUntil([page] { return !page->controller()->serverResponse.waiting; }, "its start done"));
    return *page;
  }
  // The list's controller with the fixture's events in "verein".
  void showEvents(EventController& c) {
    // Leaves the filter flags as they are. With the controller's defaults, only events with open
    // votings (versammlung and satzung) pass.
    c.selectedGroup = fx.verein;
    c.events = fx.events();
    // A fresh response clears both a previous error and the waiting flag.
    c.serverResponse = ServerResponse();
    redraw(c);
  }
  // Taps the tile of event on the list and waits for the lot-code page.
  EventLotPage& openLot(EventListPage& list, const std::shared_ptr<VotingEvent>& event) {
    EventListTile* tile = tileOf(list, event->name);
    EXPECT_NE(tile, nullptr);
    if (tile) tile->clicked();
    EXPECT_TRUE(pumpUntil([this] { return top<EventLotPage>() != nullptr; }, "the lot-code page"));
    auto* page = top<EventLotPage>();
    EXPECT_TRUE(gtktest::waitForFrame(*page, "the lot-code page drawn"));
    return *page;
  }
  EventListTile* tileOf(EventListPage& page, const std::string& name) {
    // Tiles are matched by accessible name, which the list tests show equals the event's name. The
    // first match wins, and nullptr means no tile.
    for (auto* t : page.tiles())
      if (accessibleName(*t) == name) return t;
    return nullptr;
  }
  std::vector<std::string> tileNames(EventListPage& page) {
    std::vector<std::string> names;
    for (auto* t : page.tiles()) names.push_back(accessibleName(*t));
    return names;
  }
  template <typename T>
  std::shared_ptr<bool> spawnHeld(Task<T> task) {
    auto done = std::make_shared<bool>(false);
    spawn(
        [](Task<T> t, std::shared_ptr<bool> flag) -> Task<void> {
          co_await std::move(t);
          *flag = true;
        }(std::move(task), done),
        "EventPagesTest");
    return done;
  }
  void redraw(Controller& c) {
    // updateMe makes the page redraw from the controller's fields, and pump lets that redraw
    // happen before the caller checks it.
    c.updateMe();
    pump();
  }
  void shot(const std::string& name) { EXPECT_TRUE(gtktest::saveScreenshot(*window, name)); }
  void expectErrorBar(const std::string& text) {
    EXPECT_TRUE(pumpUntil(
        [&] {
          // Matches only the bar currently shown, and only on the whole message.
          const auto& bar = ErrorMessageSnackBarController::to()->visibleBar();
          return bar && bar->message == text;
        },
        "the error bar with " + text));
  }
  bool asked(const std::string& part) const {
    // A substring test over every URL the offline clients recorded since the last clear.
    for (const auto& url : *requested)
      if (url.find(part) != std::string::npos) return true;
    return false;
  }
  // Types text into the entry one character at a time, as a participant does.
  void type(Gtk::Entry& entry, const std::string& text) {
    // Iterates over Unicode code points, so a character such as "ä" is inserted whole, never split
    // into bytes.
    for (const gunichar ch : Glib::ustring(text)) {
      int pos = entry.get_text_length();
      const Glib::ustring one(1, ch);
      // insert_text takes the length in bytes and moves pos past the inserted text; set_position
      // then puts the cursor there, as typing would.
      entry.insert_text(one, static_cast<int>(one.bytes()), pos);
      entry.set_position(pos);
      // Pumping after each character lets the entry's mask react between keystrokes, for example
      // by adding the separator after the fourth digit.
      pump();
    }
  }

  Fixture fx;
  std::string dataDir;
  std::shared_ptr<MainController> mc;
  std::unique_ptr<Gtk::Window> window;
  Gtk::Box engineView;
  // Holds the done flags of the spawned pushes; TearDown clears them before the window is
  // destroyed.
  std::vector<std::shared_ptr<bool>> pending;
  std::shared_ptr<std::vector<std::string>> requested = std::make_shared<std::vector<std::string>>();
};

// --- Event list ---

TEST_F(EventPagesTest, EventListFirstOpeningWithoutAGroup) {
  auto& page = openList();
  auto& c = *page.controller();
  EXPECT_EQ(c.apiServer(), fx.server) << "the controller knows its server";
  EXPECT_EQ(ControllerRegistry::instance().find<EventController>(), page.controller());
  EXPECT_EQ(page.appBar()->title(), "Veranstaltungen & Abstimmungen");
  EXPECT_TRUE(page.appBar()->backButton().get_visible());
  EXPECT_EQ(accessibleName(page.refreshButton()), "Aktualisieren");
  EXPECT_TRUE(hasText(page.groupCard(), "Bitte wähle eine Gruppe aus"));
  EXPECT_TRUE(hasText(page.groupCard(), "Veranstaltungsfilter:"));
  EXPECT_EQ(accessibleName(page.filterOpen()), "laufende");
  EXPECT_EQ(accessibleName(page.filterClosed()), "beendete");
  EXPECT_EQ(accessibleName(page.filterWithLotCode()), "mit Zugangsdaten");
  // The empty entry first (shown), then the server's groups in its order.
  auto& drop = page.groupDropDown();
  // Five entries: the empty entry plus the four groups of the fixture.
  ASSERT_EQ(drop.entryCount(), 5);
  EXPECT_EQ(drop.nameAt(0), "");
  EXPECT_EQ(drop.get_active_row_number(), 0);
  // Row i holds group i − 1, because row 0 is the empty entry.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(drop.groupAt(i), fx.server->groups[i - 1]);
  // No group, no events: the notice.
  ASSERT_NE(page.noEventsCard(), nullptr);
  EXPECT_TRUE(hasText(*page.noEventsCard(), "In dieser Gruppe finden zur Zeit keine Veranstaltung statt."));
  EXPECT_EQ(page.eventCard(), nullptr);
  EXPECT_FALSE(page.loaderBox().veil().get_visible());
  shot("event_list_page_no_group");
}

struct ListState {
  const char* name;
  bool open, closed, withLotCode, waiting;
  const char* failure;  // nullptr: none
  std::vector<std::string> tiles;
};

TEST_F(EventPagesTest, EventListShowsTheEventsEachStateLetsThrough) {
  const std::string V = "Mitgliederversammlung 2026", W = "Vorstandswahl", S = "Satzungsänderung";
  // Traced through the fixture: "open" passes versammlung and satzung (open counts 2 and 1);
  // "closed" passes wahl (open 0); with_lot_code keeps versammlung (keyed) and wahl (bare) and
  // drops satzung, which has no account; no filter passes nothing; waiting still shows the tiles,
  // under the veil.
  const ListState states[] = {
      {"open", true, false, false, false, nullptr, {V, S}},
      {"closed", false, true, false, false, nullptr, {W}},
      {"open_closed", true, true, false, false, nullptr, {V, W, S}},
      {"no_filter", false, false, false, false, nullptr, {}},
      {"with_lot_code", true, true, true, false, nullptr, {V, W}},
      {"open_with_lot_code", true, false, true, false, nullptr, {V}},
      {"waiting", true, true, false, true, nullptr, {V, W, S}},
      {"waiting_empty", false, false, false, true, nullptr, {}},
      {"failure", true, false, false, false, "Der Server antwortet nicht", {}},
  };
  auto& page = openList();
  auto& c = *page.controller();
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    c.selectedGroup = fx.verein;
    // The failure state carries no events, so the list must fall back to an empty card and the
    // error bar.
    c.events = s.failure ? std::vector<std::shared_ptr<VotingEvent>>{} : fx.events();
    c.eventFilterOpen = s.open;
    c.eventFilterClosed = s.closed;
    c.eventFilterWithLotCode = s.withLotCode;
    c.serverResponse = s.failure ? failure(s.failure) : ServerResponse();
    // Set after the assignment, because assigning a fresh ServerResponse resets waiting.
    c.serverResponse.waiting = s.waiting;
    redraw(c);

    EXPECT_EQ(page.filterOpen().get_active(), s.open);
    EXPECT_EQ(page.filterClosed().get_active(), s.closed);
    EXPECT_EQ(page.filterWithLotCode().get_active(), s.withLotCode);
    // Drawing the flags does not call back into the controller.
    EXPECT_EQ(c.eventFilterOpen, s.open);
    EXPECT_EQ(tileNames(page), s.tiles);
    EXPECT_EQ(page.eventCard() != nullptr, !s.tiles.empty());
    if (page.eventCard()) {
      EXPECT_TRUE(
          hasText(*page.eventCard(), "Bitte wähle die Veranstaltung, an der Du teilnehmen möchten: "));
      EXPECT_EQ(countSeparators(*page.eventCard()), static_cast<int>(s.tiles.size()))
          << "a divider after each";
    }
    // Nothing while the events are on their way, the notice once they are known to be none.
    EXPECT_EQ(page.noEventsCard() != nullptr, s.tiles.empty() && !s.waiting);
    EXPECT_EQ(page.loaderBox().veil().get_visible(), s.waiting);
    // Once a group is selected, the empty entry is gone, so four rows remain.
    ASSERT_EQ(page.groupDropDown().entryCount(), 4) << "no empty entry once a group is chosen";
    EXPECT_EQ(page.groupDropDown().groupAt(page.groupDropDown().get_active_row_number()), fx.verein);
    if (s.failure) expectErrorBar(std::string("[ERROR]: ") + s.failure);
    if (s.waiting) {
      EXPECT_TRUE(gtktest::waitForFrame(page.loaderBox().veil(), "the veil drawn"));
    }
    shot(std::string("event_list_page_") + s.name);
    // Hidden so the next state starts with no bar.
    ErrorMessageSnackBarController::to()->hide();
  }
}

TEST_F(EventPagesTest, EventTilesShowIconTitleCountsAndTheSelectedEvent) {
  auto& page = openList();
  auto& c = *page.controller();
  // Turning on the closed filter on top of the default open one lets all three events through.
  c.eventFilterClosed = true;
  // wahl is the selected event, so only its tile should carry "selected-event" and the #F2F2F2
  // background.
  c.selectedEvent = fx.wahl;
  showEvents(c);
  ASSERT_EQ(page.tiles().size(), 3u);

  struct Expected {
    std::shared_ptr<VotingEvent> event;
    const char* iconClass;
    const char* iconColor;
    bool bold;
    const char* count;
    bool green, countBold;
    const char* finished;
    bool selected;
  };
  // versammlung has a keyed account and two open votings, one voted, so its count reads "neu: 1
  // (von 2)" in green and bold. wahl's bare record gives the red unusable icon. satzung has no
  // account: a faint icon and a plain title.
  const Expected expected[] = {
      {fx.versammlung, "event-icon-usable", "#4CAF50", true, "neu: 1 (von 2)", true, true, "beendet: 1",
       false},
      {fx.wahl, "event-icon-unusable", "#F44336", true, "offen: 0", false, false, "beendet: 3", true},
      {fx.satzung, "event-icon-none", "rgba(0,0,0,0.12)", false, "offen: 1", false, false, "beendet: 0",
       false},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.event->name);
    EventListTile* tile = tileOf(page, e.event->name);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(hasClass(tile->icon(), e.iconClass));
    EXPECT_TRUE(sameColor(cssColor(tile->icon()), Gdk::RGBA(e.iconColor)))
        << cssColor(tile->icon()).to_string();
    EXPECT_EQ(tile->title().get_text(), e.event->name);
    EXPECT_EQ(hasClass(tile->title(), "event-title-bold"), e.bold);
    EXPECT_EQ(tile->countLabel().get_text(), e.count);
    EXPECT_EQ(hasClass(tile->countLabel(), "event-count-green"), e.green);
    EXPECT_EQ(hasClass(tile->countLabel(), "event-count-bold"), e.countBold);
    if (e.green) {
      EXPECT_TRUE(sameColor(cssColor(tile->countLabel()), Gdk::RGBA("#4CAF50")));
    }
    EXPECT_EQ(tile->finishedLabel().get_text(), e.finished);
    EXPECT_EQ(tile->countLabel().get_xalign(), 1.0f) << "right-aligned";
    EXPECT_EQ(hasClass(*tile, "selected-event"), e.selected);
    GdkRGBA* bg = nullptr;
    // The style context hands back a newly allocated GdkRGBA for "background-color"; constructing
    // with make_a_copy = false makes the wrapper own and free it.
    gtk_style_context_get(tile->get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "background-color", &bg,
                          nullptr);
    ASSERT_NE(bg, nullptr);
    const Gdk::RGBA background(bg, false);  // takes it over
    EXPECT_EQ(sameColor(background, Gdk::RGBA("#F2F2F2")), e.selected) << background.to_string();
    // A subtitle exists only when a description does; wahl has none.
    EXPECT_EQ(tile->subtitle() != nullptr, !e.event->clientData.shortDescription.empty());
    // A button: Enter, Space and the accessible "click" reach it.
    EXPECT_TRUE(tile->get_can_focus());
    EXPECT_EQ(firstActionName(*tile), "click");
  }
  // The long description is collapsed to three lines behind "Show more".
  auto* more = tileOf(page, fx.satzung->name)->subtitle();
  // The collapse happens after the label has been laid out at its width, so the test waits for it
  // rather than checking at once.
  ASSERT_TRUE(pumpUntil([&] { return more->get_label().find(ReadMoreText::kShowMore) != std::string::npos; },
                        "the description collapsed"));
  EXPECT_TRUE(more->collapsed());
  auto* tile = tileOf(page, fx.satzung->name);
  EXPECT_GT(more->get_allocated_width(), tile->get_allocated_width() / 3) << "the text column's width";
  shot("event_list_page_tiles");

  // A click on "Show more" opens the text and taps nothing; a click on the title taps.
  auto layout = more->get_layout();
  const std::string shown = layout->get_text();
  // The link text ends the shown text, so one byte past its start lies inside the link. For
  // example, with 120 bytes shown and a 13-byte link text, the index is 108.
  const int linkIndex = static_cast<int>(shown.size() - std::string(ReadMoreText::kShowMore).size()) + 1;
  const Pango::Rectangle pos = layout->index_to_pos(linkIndex);
  int ox = 0, oy = 0;
  // The layout offsets include the label's allocation origin, so the allocation is subtracted to
  // get label-local coordinates. The +2 and +4 pixels move the point off the glyph edge and into
  // the link.
  more->get_layout_offsets(ox, oy);
  const auto labelAlloc = more->get_allocation();
  int tx = 0, ty = 0;
  ASSERT_TRUE(more->translate_coordinates(*tile, ox - labelAlloc.get_x() + PANGO_PIXELS(pos.get_x()) + 2,
                                          oy - labelAlloc.get_y() + PANGO_PIXELS(pos.get_y()) + 4, tx, ty));
  // Goes through the real event window, so the tile and the label decide between them who handles
  // the press.
  clickAt(*tile, tx, ty);
  EXPECT_FALSE(more->collapsed()) << "the link toggled the text";
  EXPECT_EQ(top<EventListPage>(), &page) << "and did not tap the tile";
  int titleX = 0, titleY = 0;
  // A point 2 pixels into the title, translated into tile coordinates for the synthetic click.
  ASSERT_TRUE(tile->title().translate_coordinates(*tile, 2, 2, titleX, titleY));
  clickAt(*tile, titleX, titleY);
  EXPECT_TRUE(pumpUntil([this] { return top<EventLotPage>() != nullptr; }, "the tap on the title"));
}

TEST_F(EventPagesTest, GroupDropDownColoursEachGroupByWhatTheProfileHolds) {
  auto& page = openList();
  auto& drop = page.groupDropDown();
  ASSERT_EQ(drop.entryCount(), 5);
  EXPECT_EQ(accessibleName(drop), "Bitte wähle eine Gruppe aus");
  // Row 0, the empty entry, is drawn with the "none" colour too.
  const std::pair<std::string, Holding> rows[] = {
      {"", Holding::none},
      {"Sportverein Grünwald", Holding::both},  // a keyed account and a bare record
      {"Vorstand", Holding::keyed},
      {"Beirat", Holding::both},
      {"Gäste", Holding::none},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].first);
    EXPECT_EQ(drop.nameAt(i), rows[i].first);
    // Compares the icon's strongest pixel, which is the colour actually painted, with the
    // drop-down's own colour for that holding.
    const auto ink = inkColor(drop.iconAt(i));
    ASSERT_TRUE(ink.has_value()) << "the group icon is drawn";
    EXPECT_TRUE(sameRgb(*ink, GroupDropDown::holdingColor(rows[i].second))) << ink->to_string();
  }
  // Red for bare records only, green, orange: the colours themselves.
  EXPECT_TRUE(sameColor(GroupDropDown::holdingColor(Holding::keyed), Gdk::RGBA("#4CAF50")));
  EXPECT_TRUE(sameColor(GroupDropDown::holdingColor(Holding::bare), Gdk::RGBA("#F44336")));
  EXPECT_TRUE(sameColor(GroupDropDown::holdingColor(Holding::both), Gdk::RGBA("#FF9800")));
  // A server where a group holds bare records only.
  fx.server->accounts->erase(fx.server->accounts->begin());  // verein's keyed account
  redraw(*page.controller());
  const auto ink = inkColor(drop.iconAt(1));
  ASSERT_TRUE(ink.has_value());
  EXPECT_TRUE(sameRgb(*ink, Gdk::RGBA("#F44336"))) << ink->to_string();

  // The menu's items carry the groups' names for assistive technology.
  AtkObject* combo = gtk_widget_get_accessible(GTK_WIDGET(drop.gobj()));
  ASSERT_GE(atk_object_get_n_accessible_children(combo), 1);
  AtkObject* menu = atk_object_ref_accessible_child(combo, 0);
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < atk_object_get_n_accessible_children(menu); ++i) {
    AtkObject* item = atk_object_ref_accessible_child(menu, i);
    const char* n = atk_object_get_name(item);
    names.push_back(n ? n : "");
    // Each child was returned with a reference, which is released once its name is copied.
    g_object_unref(item);
  }
  g_object_unref(menu);
  EXPECT_EQ(names, (std::vector<std::string>{"", "Sportverein Grünwald", "Vorstand", "Beirat", "Gäste"}));

  // A choice fetches that group's events and the empty entry goes.
  const int builds = drop.builds();
  // Row 2 is vorstand while the empty entry is still at row 0.
  drop.set_active(2);
  auto& c = *page.controller();
  EXPECT_EQ(c.selectedGroup, fx.vorstand);
  // Offline the request ends at once; waiting turning false marks it done.
  ASSERT_TRUE(pumpUntil([&] { return !c.serverResponse.waiting; }, "the events requested (offline)"));
  EXPECT_FALSE(requested->empty());
  EXPECT_EQ(drop.entryCount(), 4);
  // The choice rebuilds the entries exactly once, dropping the empty entry, so vorstand moves to
  // row 1.
  EXPECT_EQ(drop.builds(), builds + 1);
  EXPECT_EQ(drop.groupAt(drop.get_active_row_number()), fx.vorstand);
  EXPECT_EQ(c.selectedGroup, fx.vorstand) << "drawing the new entries chose nothing";
  shot("event_list_page_group_chosen");
}

TEST_F(EventPagesTest, EventListControlsReachTheirOperations) {
  auto& page = openList();
  auto& c = *page.controller();
  showEvents(c);

  // The filters set the controller's flags and filter anew, without a request.
  requested->clear();
  // Open only shows 2 tiles; adding closed gives 3; adding the lot-code filter gives versammlung
  // and wahl; dropping open leaves wahl alone.
  page.filterClosed().set_active(true);
  pump();
  EXPECT_TRUE(c.eventFilterClosed);
  EXPECT_EQ(page.tiles().size(), 3u);
  page.filterWithLotCode().set_active(true);
  pump();
  EXPECT_TRUE(c.eventFilterWithLotCode);
  EXPECT_EQ(page.tiles().size(), 2u);
  page.filterOpen().set_active(false);
  pump();
  EXPECT_FALSE(c.eventFilterOpen);
  EXPECT_EQ(tileNames(page), std::vector<std::string>{"Vorstandswahl"});
  EXPECT_TRUE(requested->empty());
  page.filterOpen().set_active(true);
  page.filterWithLotCode().set_active(false);
  pump();
  ASSERT_EQ(page.tiles().size(), 3u);

  // Redraws that change nothing keep the tiles and the focus; a change keeps the focus on the
  // same event.
  const int builds = page.eventBuilds();
  page.tiles()[1]->grab_focus();
  redraw(c);
  redraw(c);
  EXPECT_EQ(page.eventBuilds(), builds);
  EXPECT_TRUE(page.tiles()[1]->has_focus());
  // Changing the selection forces one rebuild, after which focus returns to the tile at the same
  // index and the satzung tile at index 2 carries the selection.
  c.selectedEvent = fx.satzung;
  redraw(c);
  EXPECT_EQ(page.eventBuilds(), builds + 1);
  EXPECT_TRUE(page.tiles()[1]->has_focus());
  EXPECT_TRUE(hasClass(*page.tiles()[2], "selected-event"));

  // The refresh button fetches the groups anew.
  page.refreshButton().clicked();
  EXPECT_TRUE(pumpUntil([&] { return !requested->empty(); }, "the refresh's request"));
  ASSERT_TRUE(pumpUntil([&] { return !c.serverResponse.waiting; }, "the refresh done (offline)"));
  // The refresh may have replaced the controller's events while offline, so they are set again
  // before the taps.
  showEvents(c);

  // A usable account opens the voting list of the event.
  tileOf(page, fx.versammlung->name)->clicked();
  pump();
  EXPECT_EQ(c.currentEvent, fx.versammlung);
  EXPECT_EQ(c.selectedEvent, fx.versammlung);
  ASSERT_NE(c.account, nullptr);
  EXPECT_EQ(c.account->eventId, "verein/1");
  EXPECT_TRUE(pumpUntil([this] { return nav().findRoute(VotingListRoute::name) != 0; }, "the voting list"));
  nav().pop();
  ASSERT_TRUE(pumpUntil([&] { return top<EventListPage>() == &page; }, "back on the event list"));
  // Without one, the lot-code page opens with this controller and the event.
  auto& lot = openLot(page, fx.satzung);
  EXPECT_EQ(lot.controller(), page.controller());
  EXPECT_EQ(lot.event(), fx.satzung);
  EXPECT_EQ(c.currentEvent, fx.satzung);
}

// --- Lot-code page ---

struct LotState {
  const char* name;
  const char* event;  // which event of the fixture
  const char* pattern;
  const char* charList;
  bool waiting;
  const char* failure;
};

TEST_F(EventPagesTest, LotPageShowsTheCardsOfEachState) {
  // The digits input purpose is expected only when the character list is exactly "0123456789"; the
  // pattern becomes the entry's placeholder.
  const LotState states[] = {
      {"pattern", "satzung", "####-###0", LotCodeRules::kDefaultCharList, false, nullptr},
      {"numeric", "satzung", "0000-0000", "0123456789", false, nullptr},
      {"no_pattern", "satzung", "", LotCodeRules::kDefaultCharList, false, nullptr},
      {"usable_account", "versammlung", "####-###0", LotCodeRules::kDefaultCharList, false, nullptr},
      {"undecryptable", "wahl", "####-###0", LotCodeRules::kDefaultCharList, false, nullptr},
      {"waiting", "satzung", "####-###0", LotCodeRules::kDefaultCharList, true, nullptr},
      {"failure", "satzung", "####-###0", LotCodeRules::kDefaultCharList, false, "Teilnahmecode ungültig"},
  };
  auto& list = openList();
  auto& c = *list.controller();
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    const std::string which = s.event;
    auto event = which == "satzung" ? fx.satzung : which == "wahl" ? fx.wahl : fx.versammlung;
    // The rules are written into the shared fixture event before its page opens, because the page
    // reads them from the event.
    event->lotCodeRules.pattern = s.pattern;
    event->lotCodeRules.charList = s.charList;
    c.eventFilterClosed = true;
    showEvents(c);
    // A usable account opens the voting list on a tap: that event's page comes the other way.
    if (which == "versammlung") {
      c.goToVotingLotPage(event);
      ASSERT_TRUE(pumpUntil([this] { return top<EventLotPage>() != nullptr; }, "the lot-code page"));
      ASSERT_TRUE(gtktest::waitForFrame(*top<EventLotPage>(), "the lot-code page drawn"));
    }
    auto& page = which == "versammlung" ? *top<EventLotPage>() : openLot(list, event);
    c.serverResponse = s.failure ? failure(s.failure) : ServerResponse();
    c.serverResponse.waiting = s.waiting;
    redraw(c);

    EXPECT_EQ(page.appBar()->title(), "Anmeldung");
    EXPECT_TRUE(hasText(page.headCard(), EventLotPage::headTitle(*event)));
    // Only versammlung has a date: its title is the German short date, a comma and the name; the
    // others show the name alone.
    if (event->date) {
      EXPECT_EQ(EventLotPage::headTitle(*event),
                SUtilDate::shortDate("de-DE", *event->date) + ", " + event->name);
    } else {
      EXPECT_EQ(EventLotPage::headTitle(*event), event->name);
    }
    if (!event->clientData.shortDescription.empty()) {
      EXPECT_TRUE(hasText(page.headCard(), event->clientData.shortDescription));
    }

    // wahl's account is a bare record, so the undecryptable card replaces the code and submit
    // cards.
    const bool undecryptable = which == "wahl";
    EXPECT_EQ(page.lotCard().get_visible(), !undecryptable);
    EXPECT_EQ(page.submitCard().get_visible(), !undecryptable);
    EXPECT_EQ(page.undecryptableCard().get_visible(), undecryptable);
    EXPECT_TRUE(page.withoutCard().get_visible());
    EXPECT_EQ(accessibleName(page.withoutButton()), "Weiter ohne Anmeldung (Abstimmen nicht möglich)");
    EXPECT_TRUE(page.withoutButton().get_sensitive());
    EXPECT_EQ(page.loaderBox().veil().get_visible(), s.waiting);
    if (undecryptable) {
      EXPECT_TRUE(hasText(page.undecryptableCard(), EventController::kUndecryptableTitle));
      EXPECT_TRUE(hasText(page.undecryptableCard(), EventController::undecryptableText()));
      EXPECT_EQ(accessibleName(page.backButton()), "Zurück");
      // The back button is disabled while a request is under way.
      EXPECT_EQ(page.backButton().get_sensitive(), !s.waiting);
    } else {
      EXPECT_TRUE(hasText(page.lotCard(), "Bitte gebe Deinen Teilnahmecode ein"));
      EXPECT_TRUE(hasText(page.lotCard(), EventController::kLotCardSubtitle));
      ASSERT_NE(page.lotField(), nullptr);
      Gtk::Entry& entry = *page.lotField()->entry();
      EXPECT_EQ(accessibleName(entry), "Teilnahmecode");
      EXPECT_EQ(entry.get_placeholder_text(), s.pattern);
      EXPECT_EQ(entry.get_input_purpose(), std::string(s.charList) == "0123456789"
                                               ? Gtk::INPUT_PURPOSE_DIGITS
                                               : Gtk::INPUT_PURPOSE_FREE_FORM);
      EXPECT_TRUE(entry.get_visibility()) << "not obscured";
      EXPECT_EQ(accessibleName(page.submitButton()), "Anmelden");
      EXPECT_FALSE(page.submitButton().get_sensitive()) << "an empty entry";
      // The submit button's spinner follows the controller's waiting flag.
      EXPECT_EQ(page.submitButton().isLoading(), s.waiting);
    }
    if (s.failure) expectErrorBar(std::string("[ERROR]: ") + s.failure);
    if (s.waiting) {
      EXPECT_TRUE(gtktest::waitForFrame(page.loaderBox().veil(), "the veil drawn"));
    }
    shot(std::string("event_lot_page_") + s.name);
    ErrorMessageSnackBarController::to()->hide();
    // Reset so the next state's page does not open with this state's error or veil.
    c.serverResponse = ServerResponse();
    nav().pop();
    ASSERT_TRUE(pumpUntil([&] { return top<EventListPage>() == &list; }, "back on the list"));
  }
}

// The last character of a complete code: the check digit of the rest.
std::string withCheckDigit(const std::string& rest, int length) {
  // Tries the digits 0 to 9 in order and returns the first one for which crcPass accepts the whole
  // code of the given length. It returns an empty string when none passes.
  for (char d = '0'; d <= '9'; ++d)
    if (crcPass(1, length, rest + d)) return rest + d;
  return "";
}

TEST_F(EventPagesTest, LotPageEntryFollowsTheMaskAndEnablesAnmelden) {
  auto& list = openList();
  auto& c = *list.controller();
  fx.satzung->lotCodeRules.pattern = "0000-0000";
  fx.satzung->lotCodeRules.charList = "0123456789";
  showEvents(c);
  auto& page = openLot(list, fx.satzung);
  Gtk::Entry& entry = *page.lotField()->entry();
  // length 9 counts the separator: "1234-567" plus one digit. The size check catches the empty
  // string returned when no digit passes.
  const std::string code = withCheckDigit("1234-567", 9);
  ASSERT_EQ(code.size(), 9u);

  // The separator comes by itself; the entry lands in the controller's text.
  type(entry, code.substr(0, 4) + code.substr(5, 3));
  EXPECT_EQ(entry.get_text(), "1234-567");
  EXPECT_EQ(c.lotCodeTextController->text(), "1234-567");
  EXPECT_FALSE(page.submitButton().get_sensitive()) << "one character short";
  // substr(8) is the check digit alone.
  type(entry, code.substr(8));
  EXPECT_EQ(c.lotCodeTextController->text(), code);
  EXPECT_TRUE(page.submitButton().get_sensitive());
  shot("event_lot_page_valid_code");
  // A wrong check digit disables it again.
  const char wrong = code.back() == '0' ? '1' : '0';
  // set_text replaces the whole text at once, not by keystrokes.
  entry.set_text(code.substr(0, 8) + wrong);
  pump();
  EXPECT_FALSE(page.submitButton().get_sensitive());
  entry.set_text(code);
  pump();
  ASSERT_TRUE(page.submitButton().get_sensitive());

  // Enter redeems the entry (this server has no keys to encrypt it for): the failure shows and
  // the entry stays.
  const std::string before = c.serverResponse.responseId;
  // activate is the Enter key on the entry.
  entry.activate();
  ASSERT_TRUE(pumpUntil([&] { return c.serverResponse.responseId != before && !c.serverResponse.waiting; },
                        "the redemption done"));
  ASSERT_TRUE(c.serverResponse.errorMessage().has_value());
  expectErrorBar(*c.serverResponse.errorMessage());
  EXPECT_EQ(entry.get_text(), code);
  EXPECT_EQ(top<EventLotPage>(), &page);
  ErrorMessageSnackBarController::to()->hide();

  // So does "Anmelden".
  const std::string first = c.serverResponse.responseId;
  ASSERT_TRUE(page.submitButton().get_sensitive());
  page.submitButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return c.serverResponse.responseId != first && !c.serverResponse.waiting; },
                        "the second redemption done"));
  EXPECT_TRUE(c.serverResponse.errorMessage().has_value());

  // Leaving the page by its back arrow wipes the entry.
  page.appBar()->backButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return top<EventListPage>() == &list; }, "back on the list"));
  EXPECT_TRUE(pumpUntil([&] { return c.lotCodeTextController->text().empty(); }, "the entry wiped"));
}

TEST_F(EventPagesTest, LotPageWayOnWithoutRegisteringAndBack) {
  auto& list = openList();
  auto& c = *list.controller();
  c.eventFilterClosed = true;
  showEvents(c);

  // "Weiter ohne Anmeldung": the voting list with whatever the profile holds (none here).
  {
    auto& page = openLot(list, fx.satzung);
    // An account is set first, to show that going on without registering clears it.
    c.account = fx.server->accounts->front();
    page.withoutButton().clicked();
    pump();
    EXPECT_EQ(c.currentEvent, fx.satzung);
    EXPECT_EQ(c.account, nullptr);
    // A single pop returns to the event list.
    nav().pop();
    ASSERT_TRUE(pumpUntil([&] { return top<EventListPage>() == &list; }, "back on the list"));
  }
  // "Zurück" on the undecryptable notice closes the page.
  auto& page = openLot(list, fx.wahl);
  ASSERT_TRUE(page.undecryptableCard().get_visible());
  // Text is put in the controller so its wiping on close can be seen.
  c.lotCodeTextController->setText("1234");
  page.backButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return top<EventListPage>() == &list; }, "the page closed"));
  EXPECT_TRUE(pumpUntil([&] { return c.lotCodeTextController->text().empty(); }, "its entry went with it"));
  // Two pages remain: the home page and the event list.
  EXPECT_EQ(nav().depth(), 2);
}

}  // namespace
}  // namespace zelvor
