// SPDX-License-Identifier: GPL-3.0-or-later
// The home page in each state of its table, drawn in the real theme from a real data folder;
// a screenshot of each state is kept under build/tests/screenshots.
#include "ui/home/index_page.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <filesystem>

#include "async/async.h"
#include "async/completer.h"
#include "controller/controller_registry.h"
#include "controller/error_message_snack_bar_controller.h"
#include "controller/main_controller.h"
#include "fake_voting_server.h"
#include "gtk_test_support.h"
#include "my_app.h"
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "objects/wallet.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/platform.h"
#include "ui/home/shortcode_controller.h"
#include "ui/home/widgets/event_widgets.h"
#include "ui/routes.h"
#include "ui/wallet/decrypt_wallet_page.h"
// The profile helpers of the unit tests (their fixture folder is not used here).
#ifndef ZELVOR_TEST_DATA_DIR
#define ZELVOR_TEST_DATA_DIR ""
#endif
#include "wallet_test_util.h"
#include "widgets/loader_box.h"
#include "widgets/text_field_widget.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using gtktest::accessibleName;
using gtktest::hasText;
using gtktest::pump;
using gtktest::pumpUntil;
using Cards = std::vector<std::string>;

// Every text of the labels below w, in order.

class IndexPageTest : public ::testing::Test {
 protected:
  // Each test starts from an empty controller registry and a fresh temporary folder.
  // ZELVOR_DATA_DIR is pointed at that folder before the MainController is created and
  // initialised, so stored profiles and settings from one test never reach the next.
  void SetUp() override {
    ControllerRegistry::instance().clear();
    char tmpl[] = "/tmp/zelvor-home-XXXXXX";
    dataDir = mkdtemp(tmpl);
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    // The MainController is registered before anything else because the helpers below and the
    // page's controllers reach it through mc or the registry. The ASSERT stops the test early if
    // initialisation opened no wallets box.
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    ASSERT_TRUE(mc->walletsBox);
  }
  // Teardown runs in a fixed order. Any open error bar and menu are hidden first. The window and
  // the navigator that holds the pages go next. Then the storage boxes are closed, the registry is
  // cleared, and the folder is removed.
  void TearDown() override {
    ErrorMessageSnackBarController::to()->hide();
    if (page && page->menu()) page->menu()->popdown();
    window.reset();
    Platform::instance().navigator.reset();
    // The wallets box is always listed, but the app and user boxes are read only if their owners
    // exist; any null box is skipped by the check below.
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
    ControllerRegistry::instance().clear();
    std::error_code ec;
    // The error code absorbs a failed removal, so a leftover folder never fails a test.
    fs::remove_all(dataDir, ec);
  }

  // Mounts the application; the home page comes up and runs its start-up.
  IndexPage& mount() {
    // engineView is the widget MyApp mounts the application into; the 1000 x 760 default size
    // fixes the layout that the width and height checks and the screenshots see.
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 760);
    window->add(engineView);
    MyApp::mount(GTK_WIDGET(engineView.gobj()));
    window->show_all();
    // The navigator's top page right after mounting must be the home. The page is owned by the
    // navigator, so page is only a borrowed pointer that stays valid until TearDown resets the
    // navigator.
    auto nav = std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator);
    page = dynamic_cast<IndexPage*>(nav->topPage());
    EXPECT_NE(page, nullptr);
    // Two waits follow: first for the controller's start-up to finish, then for a painted frame,
    // so every returned page has real allocations and cards that match the loaded state.
    EXPECT_TRUE(pumpUntil([this] { return page->controller()->isReady; }, "the home's start-up"));
    EXPECT_TRUE(gtktest::waitForFrame(*page, "the home laid out"));
    return *page;
  }
  // Rebuilds the page from the controller's current state and handles what is ready now, so a
  // check made right after sees the new widgets.
  void redraw() {
    page->controller()->updateMe();
    pump();
  }
  void shot(const std::string& name) { EXPECT_TRUE(gtktest::saveScreenshot(*window, name)); }

  // The fixed clock pins "now" to lastUse while the profile is created, decrypted and locked
  // again. The stored profile therefore carries lastUse as its last use, and the two stored
  // profiles can be ordered. Its password is derived from the name, "pw-" plus name.
  std::shared_ptr<Wallet> storeProfile(const std::string& name, DateTime lastUse) {
    test::FixedClock clock(lastUse);
    auto w = test::newProfile(name, test::units("pw-" + name));
    runSync(mc->onWalletDecrypted(w));
    runSync(mc->lockWallet());
    return w;
  }
  // Unlike storeProfile, this leaves the profile decrypted as the main controller's current
  // wallet, so the home opens in its unlocked state.
  std::shared_ptr<Wallet> unlockProfile(const std::string& name) {
    auto w = test::newProfile(name, test::units("pw-" + name));
    runSync(mc->onWalletDecrypted(w));
    return w;
  }

  std::string dataDir;
  std::shared_ptr<MainController> mc;
  std::unique_ptr<Gtk::Window> window;
  // Declared as a plain member so it exists before mount() adds it to the window.
  Gtk::Box engineView;
  IndexPage* page = nullptr;
};

// With no stored profile, the three entries that need one are disabled. The other four stay
// enabled, and every item is allocated 48 px high.
TEST_F(IndexPageTest, FreshStartShowsTheWelcomeWithCreateAndImportAndNoProfileMenuEntry) {
  auto& p = mount();
  EXPECT_EQ(p.visibleCards(), (Cards{"welcome", "create", "import"}));
  EXPECT_EQ(p.appBar().title(), "Zelvor Vote ");
  EXPECT_EQ(accessibleName(p.menuButton()), "Menü");
  EXPECT_FALSE(p.menuRedDot().get_visible());
  EXPECT_TRUE(hasText(*p.card("welcome"), IndexPage::kWelcomeTitle));
  EXPECT_TRUE(hasText(*p.card("create"), "Neues Benutzerprofil erstellen"));
  EXPECT_TRUE(hasText(*p.card("import"), "Benutzerprofil importieren"));
  shot("home_welcome");

  auto& menu = p.openMenu();
  ASSERT_TRUE(gtktest::waitForFrame(menu, "the menu laid out"));
  std::vector<std::pair<std::string, bool>> entries;
  for (auto* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->get_allocated_height(), 48);
    entries.emplace_back(accessibleName(*item), item->get_sensitive());
  }
  EXPECT_EQ(entries,
            (std::vector<std::pair<std::string, bool>>{{"Benutzerprofil exportieren", false},
                                                       {"Benutzerprofil löschen", false},
                                                       {"Versionsinformationen & Updates", true},
                                                       {"Erweiterter Modus", true},
                                                       {"Vereinfachte Darstellung (schneller)", true},
                                                       {"About", true},
                                                       {"Anwendung sperren", false}}));
  shot("home_menu");
  menu.popdown();

  // Ticking "Erweiterter Modus" stores the setting.
  p.openMenu();
  // Child 3 is the "Erweiterter Modus" check item, as the entry list above shows.
  auto* check = dynamic_cast<Gtk::CheckMenuItem*>(p.menu()->get_children()[3]);
  ASSERT_NE(check, nullptr);
  check->activate();
  p.menu()->popdown();
  // Storing the setting completes later, so the test waits for the flag rather than checking it
  // right after activate().
  ASSERT_TRUE(pumpUntil([this] { return mc->extendedAppMode; }, "the extended mode stored"));
  EXPECT_TRUE(mc->getExtendedAppMode());
}

TEST_F(IndexPageTest, StoredProfilesInSimpleModeShowTheWelcomeBlockWhoseWeiterUnlocksTheLastUsed) {
  // Anna Maier is used last, on 5 March against Bert's 1 March. She is therefore the profile that
  // "Weiter" targets and the title names.
  storeProfile("Bert", test::at(2024, 3, 1, 10, 0, 0, 0));
  storeProfile("Anna Maier", test::at(2024, 3, 5, 14, 7, 0, 0));
  auto& p = mount();
  EXPECT_EQ(p.visibleCards(), (Cards{"welcomeBlock"}));
  EXPECT_EQ(p.weiterButton().get_label(), "Weiter");
  ASSERT_TRUE(gtktest::waitForFrame(p.weiterButton(), "the Weiter button laid out"));
  EXPECT_EQ(p.weiterButton().get_allocated_width(), 100);
  shot("home_locked_simple");
  // "Weiter" asks for the password of the last used profile; nothing is unlocked before.
  p.weiterButton().clicked();
  auto nav = std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator);
  // Depth 2 means the home plus the one pushed unlock page.
  ASSERT_TRUE(pumpUntil([&] { return nav->depth() == 2; }, "the unlock page"));
  auto* unlock = dynamic_cast<DecryptWalletPage*>(nav->topPage());
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ(unlock->appBar()->title(), "Passwort eingeben (Anna Maier)");
  // No wallet is current: clicking "Weiter" only opens the password page.
  EXPECT_FALSE(mc->wallet);
}

// Extended mode swaps the single welcome block for a list of all stored profiles, followed by the
// create and import cards.
TEST_F(IndexPageTest, StoredProfilesInExtendedModeAreListedLastUsedFirst) {
  storeProfile("Bert", test::at(2024, 3, 1, 10, 0, 0, 0));
  storeProfile("Anna Maier", test::at(2024, 3, 5, 14, 7, 0, 0));
  runSync(mc->setExtendedAppMode(true));
  auto& p = mount();
  EXPECT_EQ(p.visibleCards(), (Cards{"walletList", "create", "import"}));
  auto tiles = p.walletListContent().get_children();
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(accessibleName(*tiles[0]), "Anna Maier");
  EXPECT_EQ(accessibleName(*tiles[1]), "Bert");
  // Both dates read 5.3.24 because the fixed clock held 5 March 2024 for the profile's creation
  // and its last use alike.
  EXPECT_TRUE(hasText(*tiles[0], "Erstellt am 5.3.24 - zuletzt verwendet 5.3.24"));
  EXPECT_TRUE(hasText(*p.card("walletList"), "Vorhandenes Benutzerprofil auswählen:"));
  EXPECT_EQ(p.appBar().title(), "Zelvor Vote ");
  shot("home_locked_extended");
}

// Without an extended mode, the unlocked home shows only the short-code and event cards, and the
// title carries no profile name.
TEST_F(IndexPageTest, UnlockedInSimpleModeShowsShortCodeAndEventCards) {
  unlockProfile("Anna Maier");
  auto& p = mount();
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events"}));
  EXPECT_EQ(p.appBar().title(), "Zelvor Vote ");
  ASSERT_TRUE(pumpUntil([&] { return p.controller()->myEvents && !p.controller()->eventsLoading; },
                        "the events fetched"));
  pump();
  EXPECT_TRUE(hasText(p.eventsContent(), IndexPage::kNoEvents));
  EXPECT_EQ(accessibleName(p.refreshEventsButton()), "Aktualisieren");

  // "Löschen" comes with the first character, "weiter" is enabled only with text.
  EXPECT_FALSE(p.clearShortCodeButton().get_visible());
  EXPECT_FALSE(p.submitShortCodeButton().get_sensitive());
  auto field = ShortCodeController::to()->shortCodeTextController;
  // Setting the text alone does not rebuild the page; redraw() makes the buttons follow the field.
  field->setText("A");
  redraw();
  EXPECT_TRUE(p.clearShortCodeButton().get_visible());
  EXPECT_TRUE(p.submitShortCodeButton().get_sensitive());
  shot("home_unlocked_simple");
  p.clearShortCodeButton().clicked();
  pump();
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(p.clearShortCodeButton().get_visible());
  EXPECT_FALSE(p.submitShortCodeButton().get_sensitive());

  // The menu now offers the profile's entries.
  p.openMenu();
  // Once a profile is unlocked, no menu entry stays disabled; a failing entry is reported by its
  // accessible name.
  for (auto* child : p.menu()->get_children()) EXPECT_TRUE(child->get_sensitive()) << accessibleName(*child);
  p.menu()->popdown();
}

TEST_F(IndexPageTest, ExtendedModeWithoutAndWithAServer) {
  runSync(mc->setExtendedAppMode(true));
  auto anna = unlockProfile("Anna Maier");
  auto& p = mount();
  auto c = p.controller();
  // No server is set yet, so the extended home offers the "connect" card, and the title now names
  // the unlocked profile.
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events", "connect"}));
  EXPECT_EQ(p.appBar().title(), "Zelvor Vote (Anna Maier)");
  shot("home_unlocked_extended");

  auto server = std::make_shared<ApiServer>("https://vote.example.org:8443/api");
  server->keyManagerUrl = "https://keys.example.org";
  c->setApiServer(server);
  redraw();
  // The server here carries a key-manager URL. The profile has no user id yet, so registration is
  // asked for.
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events", "register", "browse", "connected"}));
  EXPECT_TRUE(hasText(*p.card("register"), "Registrierung erforderlich"));
  EXPECT_TRUE(hasText(*p.card("connected"), "Server: vote.example.org"));
  shot("home_connected_register");

  anna->wallet->userId = "u-1";
  redraw();
  // With a user id but keys not yet confirmed on the server, the card becomes "reRegister".
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events", "reRegister", "browse", "connected"}));
  anna->wallet->pubKeysOnServerValid = true;
  redraw();
  // Valid server keys remove the registration card and add the new-keys check after "browse".
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events", "browse", "newKeys", "connected"}));
  EXPECT_EQ(p.newKeysButton().get_label(), "prüfen");
  c->checkingNewKeys = true;
  redraw();
  // While a check runs, the button shows its progress text and cannot be pressed again.
  EXPECT_EQ(p.newKeysButton().get_label(), "prüfe ...");
  EXPECT_FALSE(p.newKeysButton().get_sensitive());
  c->checkingNewKeys = false;
  c->newVersionAvailable = true;
  redraw();
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events", "browse", "newKeys", "connected", "update"}));
  // An available update adds the "update" card last and lights the menu's red dot.
  EXPECT_TRUE(p.menuRedDot().get_visible());
  shot("home_connected");

  // "trennen" forgets the server.
  auto buttons = gtktest::visibleTexts(*p.card("connected"));
  c->forgetServer();
  pump();
  // Forgetting the server drops browse, newKeys and connected and brings back "connect"; the
  // update card does not depend on the server and stays.
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events", "connect", "update"}));
}

TEST_F(IndexPageTest, EventCardLoadsThenListsTheTilesWithTheirCounts) {
  auto anna = unlockProfile("Anna Maier");
  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  server->serverPublicKeys = test::kServerKeys;
  // Two event accounts on the same server. Only the first has voted, in v1, which sets the counts
  // checked below.
  auto account = test::addEventAccount(*anna, server, "'#ev1'", "u1");
  test::addEventAccount(*anna, server, "'#ev2'", "u2");
  account->votings = {"v1"};

  // Registered before mounting, so the home takes this controller instead of creating its own, as
  // the check after mount() confirms.
  ControllerRegistry::instance().put(std::make_shared<IndexController>(), 0);
  auto controller = IndexController::to();
  // The events come from event-details requests to a scripted server, held at a gate until
  // the loading state has been looked at.
  test::FakeVotingServer fake;
  Completer<bool> gate;
  // Every request waits on the gate, so the loading state lasts until the test completes it.
  fake.setGate([gate](const test::FakeVotingServer::Request&) -> Task<void> { co_await gate.wait(); });
  fake.setHandler([&fake](const test::FakeVotingServer::Request& request) -> test::FakeVotingServer::Reply {
    const Value* idValue = request.map.find("Event-Id");
    const std::string id = idValue && idValue->isText() ? idValue->asText() : "";
    // The reply is chosen by the request's Event-Id; a missing or non-text id becomes an empty
    // string and gets the second event's data.
    const bool first = id == "'#ev1'";
    Value::Map data{
        {"id", Value(id)},
        {"name", Value(first ? "Mitgliederversammlung 2024" : "Vorstandswahl")},
        {"client_data", Value("short-description: Jährliche Versammlung aller Mitglieder mit Wahlen.")},
        {"voting_count", Value(Value::Map{{"finished", Value(0)}})}};
    // The listed votings are counted: three open, and for the first event one finished.
    Value::List votings;
    for (const char* v : {"v1", "v2", "v3"})
      votings.emplace_back(Value::Map{{"id", Value(v)}, {"status", Value("open")}});
    // Only the first event gets a fourth, finished voting. That gives it "beendet: 1", while both
    // events have three open votings.
    if (first) votings.emplace_back(Value::Map{{"id", Value("v4")}, {"status", Value("finished")}});
    return fake.reply(Value::Map{{"Message-Type", Value("event-details")},
                                 {"Event-Data", Value(data)},
                                 {"Votings", Value(votings)}},
                      false);
  });
  auto& p = mount();
  EXPECT_EQ(p.controller(), controller);
  ASSERT_TRUE(pumpUntil([&] { return controller->eventsLoading; }, "the events loading"));
  pump();
  auto loading = p.eventsContent().get_children();
  ASSERT_EQ(loading.size(), 1u);
  int w = 0, h = 0;
  // While loading, the events card holds a single child with a 35 x 35 size request.
  loading[0]->get_size_request(w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(35, 35));
  shot("home_events_loading");

  gate.complete(true);
  ASSERT_TRUE(pumpUntil([&] { return !controller->eventsLoading; }, "the events fetched"));
  pump();
  // One event-details request per event account.
  ASSERT_EQ(fake.requests().size(), 2u);
  auto tiles = p.eventsContent().get_children();
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_TRUE(hasText(*tiles[0], "Jährliche Versammlung aller Mitglieder mit Wahlen."));
  auto t0 = gtktest::visibleTexts(*tiles[0]);
  EXPECT_TRUE(hasText(*tiles[0], "Mitgliederversammlung 2024"));
  // New counts open votings the account has not voted in. Here that is 3 open minus v1, giving 2.
  // The second account voted in none, giving 3 of 3.
  EXPECT_TRUE(hasText(*tiles[0], "neu: 2 (von 3)"));
  EXPECT_TRUE(hasText(*tiles[0], "beendet: 1"));
  EXPECT_TRUE(hasText(*tiles[0], "https://vote.example.org - '#ev1'"));
  EXPECT_TRUE(hasText(*tiles[1], "neu: 3 (von 3)"));
  shot("home_events");

  // All three voted: 0 new, in normal weight.
  account->votings = {"v1", "v2", "v3"};
  // The first listed event becomes the controller's current event before the rebuild that shows
  // the new count.
  controller->currentEvent = (*controller->myEvents)[0].event;
  redraw();
  tiles = p.eventsContent().get_children();
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_TRUE(hasText(*tiles[0], "neu: 0 (von 3)"));
}

// The tiles are built directly, without a page, so the count label and the failure text can be
// checked in isolation.
TEST_F(IndexPageTest, EventTileCountColourAndBuildFailure) {
  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  auto account = std::make_shared<Account>(Mode::event);
  auto event = std::make_shared<VotingEvent>("e1");
  event->name = "Wahl";
  event->votingCount.open = 3;
  for (const char* id : {"v1", "v2", "v3"}) {
    auto v = std::make_shared<Voting>();
    v->id = id;
    v->status = "open";
    event->votings.push_back(v);
  }
  account->votings = {"v1"};
  auto findCount = [](Gtk::Widget* tile) -> Gtk::Label* {
    std::function<Gtk::Label*(Gtk::Widget&)> find = [&](Gtk::Widget& w) -> Gtk::Label* {
      // A depth-first search for the first label whose text starts with "neu: "; rfind at position
      // 0 is a prefix test.
      if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text().rfind("neu: ", 0) == 0) return l;
      if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : c->get_children())
          if (auto* found = find(*child)) return found;
      return nullptr;
    };
    return find(*tile);
  };
  auto* green = EventWidgets::eventItemIndexPage(EventObj(server, account, event), nullptr);
  auto* label = findCount(green);
  ASSERT_NE(label, nullptr);
  // One of three open votings voted gives 2 new, and the label is marked with the open-new style
  // class.
  EXPECT_TRUE(label->get_style_context()->has_class("event-new-open"));
  account->votings = {"v1", "v2", "v3"};
  auto* plain = EventWidgets::eventItemIndexPage(EventObj(server, account, event), nullptr);
  EXPECT_FALSE(findCount(plain)->get_style_context()->has_class("event-new-open"));
  // A null event stands for a failed fetch; the tile is then a single label carrying the error
  // text.
  auto* failed = EventWidgets::eventItemIndexPage(EventObj(server, account, nullptr), nullptr);
  auto* text = dynamic_cast<Gtk::Label*>(failed);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->get_text(), "Fehler beim Abruf des Events");
  // These widgets were never added to a container, so the test destroys them itself.
  for (auto* w : {green, plain, failed}) gtk_widget_destroy(w->gobj());
}

TEST_F(IndexPageTest, TheVeilLiesOverTheBodyWhileWaitingAndErrorsReachTheMessageBar) {
  unlockProfile("Anna Maier");
  auto& p = mount();
  auto c = p.controller();
  // A pending server request puts the loader's veil over the body.
  c->serverResponse.waiting = true;
  redraw();
  EXPECT_TRUE(p.loaderBox().isLoading());
  shot("home_veil");
  c->serverResponse.waiting = false;
  // A rejected request kept as the home's error: the bar shows the server's reason with its
  // code and copies the raw reply.
  ServerResponse rejected;
  rejected.statusCode = 200;
  // The HTTP status is 200, but the body is a rejection notice, so isOk() reports failure.
  rejected.body =
      "Message-Type: rejection-notice\nRejection-Code: 12\nRejection-Reason: Server nicht erreichbar";
  rejected.fillBodyMap(rejected.body);
  ASSERT_FALSE(rejected.isOk("home test"));
  c->errorMessage.emplace(rejected);
  redraw();
  EXPECT_FALSE(p.loaderBox().isLoading());
  ASSERT_TRUE(pumpUntil([] { return ErrorMessageSnackBarController::to()->visibleBar().has_value(); },
                        "the error bar"));
  EXPECT_EQ(ErrorMessageSnackBarController::to()->visibleBar()->message,
            "Server nicht erreichbar (Code: 12)");
  EXPECT_EQ(ErrorMessageSnackBarController::to()->visibleBar()->messageLong, *rejected.body);
  shot("home_error_bar");
  // Rebuilding with the same error does not show it again.
  ErrorMessageSnackBarController::to()->hide();
  // Rebuilding with the same stored error after hiding the bar must not raise it again.
  redraw();
  pump();
  EXPECT_FALSE(ErrorMessageSnackBarController::to()->visibleBar().has_value());
  // The same request judged again carries a new id: shown again.
  ServerResponse again = rejected;
  ASSERT_FALSE(again.isOk("again"));
  c->errorMessage.emplace(again);
  redraw();
  ASSERT_TRUE(pumpUntil([] { return ErrorMessageSnackBarController::to()->visibleBar().has_value(); },
                        "the error bar"));
  // Closing the bar clears the controller's error.
  ErrorMessageSnackBarController::to()->_onClose();
  EXPECT_FALSE(c->errorMessage);
}

TEST_F(IndexPageTest, DeletingThroughTheMenuDialogReturnsToTheWelcome) {
  unlockProfile("Anna Maier");
  auto& p = mount();
  // The dialog is answered by pressing its "Löschen" button.
  bool answered = false;
  // Polls every 20 ms for a visible dialog, checks its title and answers OK. Returning false ends
  // the polling once it has answered; returning true keeps looking.
  auto conn = Glib::signal_timeout().connect(
      [&] {
        for (auto* top : Gtk::Window::list_toplevels()) {
          auto* dialog = dynamic_cast<Gtk::Dialog*>(top);
          if (!dialog || !dialog->get_visible()) continue;
          EXPECT_EQ(dialog->get_title(), "Schlüsselbund 'Anna Maier' löschen?");
          dialog->response(Gtk::RESPONSE_OK);
          answered = true;
          return false;
        }
        return true;
      },
      20);
  p.openMenu();
  // Child 1 is "Benutzerprofil löschen", as listed in the first test's menu.
  auto* del = dynamic_cast<Gtk::MenuItem*>(p.menu()->get_children()[1]);
  ASSERT_NE(del, nullptr);
  del->activate();
  p.menu()->popdown();
  // Deleting finishes asynchronously after the dialog closes, so the wait covers both the answer
  // and the cleared wallet.
  ASSERT_TRUE(pumpUntil([&] { return answered && !mc->wallet; }, "the profile deleted"));
  conn.disconnect();
  pump();
  // With the only profile deleted, the box is empty and the home falls back to its fresh-start
  // cards.
  EXPECT_TRUE(mc->walletsInBox().empty());
  EXPECT_EQ(p.visibleCards(), (Cards{"welcome", "create", "import"}));
}

// Going home pops every page above the home: the same page and controller, with its server.
TEST_F(IndexPageTest, GoingHomeKeepsTheHomeWithItsState) {
  runSync(mc->setExtendedAppMode(true));
  unlockProfile("Anna Maier");
  auto& p = mount();
  auto c = p.controller();
  auto server = std::make_shared<ApiServer>("https://vote.example.org");
  c->setApiServer(server);
  redraw();
  auto nav = std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator);
  // Two pages pushed above the home give a depth of 3. Each push returns a task for the page's
  // result.
  auto first = nav->push<CreateWalletRoute>();
  auto second = nav->push<ImportWalletRoute>();
  ASSERT_EQ(nav->depth(), 3);
  c->goHome();
  // goHome() pops synchronously back to the single home page, which is the same object with the
  // same controller and server.
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->topPage(), page);
  EXPECT_EQ(IndexController::to(), c);
  EXPECT_EQ(c->apiServer(), server);
  ASSERT_TRUE(gtktest::waitForFrame(p, "the home shown again"));
  EXPECT_EQ(p.visibleCards(), (Cards{"shortCode", "events", "browse", "connected"}));
  // The popped pages finished without a result, so both pushes yield false.
  EXPECT_FALSE(runSync(std::move(first)));
  EXPECT_FALSE(runSync(std::move(second)));
}

// Measurement only: with ZELVOR_REPORT_FIRST_FRAME set the home prints one line once it drew
// its cards (the start-up benchmark waits for it), however often it redraws; without it, nothing.
size_t firstFrameLines(const std::string& out) {
  // Counts every occurrence in the captured output. Searching again from at + 1 means two printed
  // lines give 2, so repeats are caught.
  size_t lines = 0;
  for (size_t at = out.find(IndexPage::kFirstFrameLine); at != std::string::npos;
       at = out.find(IndexPage::kFirstFrameLine, at + 1))
    ++lines;
  return lines;
}

TEST_F(IndexPageTest, FirstFrameLineOnceWhenAsked) {
  // The variable is set before mounting so the page sees it during its first frames.
  setenv("ZELVOR_REPORT_FIRST_FRAME", "1", 1);
  testing::internal::CaptureStdout();
  auto& p = mount();
  // An extra rebuild and another painted frame give the page more chances to print; the count must
  // still be 1.
  redraw();
  p.queue_draw();
  EXPECT_TRUE(gtktest::waitForFrame(p, "another frame"));
  // Unset before the check so a failing expectation cannot leave it set for later tests.
  unsetenv("ZELVOR_REPORT_FIRST_FRAME");
  EXPECT_EQ(firstFrameLines(testing::internal::GetCapturedStdout()), 1u);
}

TEST_F(IndexPageTest, NoFirstFrameLineByDefault) {
  // Cleared explicitly so a variable set in the surrounding environment cannot make this test
  // print.
  unsetenv("ZELVOR_REPORT_FIRST_FRAME");
  testing::internal::CaptureStdout();
  auto& p = mount();
  p.queue_draw();
  EXPECT_TRUE(gtktest::waitForFrame(p, "another frame"));
  EXPECT_EQ(firstFrameLines(testing::internal::GetCapturedStdout()), 0u);
}

}  // namespace
}  // namespace zelvor
