// SPDX-License-Identifier: GPL-3.0-or-later
// The server and identity screens in the real window: the server selection, the server user
// manager and the identity check, each drawn from its controller's state (set field by field),
// with their texts, accessible names, enabled buttons and the veil. Which state a controller
// reaches is its own tests' business; here the pages must draw whatever state it holds.
// A screenshot of each state is kept under build/tests/screenshots.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/error_message_snack_bar_controller.h"
#include "controller/main_controller.h"
#include "fake_platform.h"
#include "gtk_test_support.h"
#include "my_app.h"
#include "objects/api_server.h"
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "offline_http_client.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "ui/api_server/api_server_page.h"
#include "ui/home/index_page.h"
#include "ui/routes.h"
#include "ui/server_user_manager/key_manager_page.h"
#include "ui/server_user_manager/server_user_manager_page.h"
#include "ui/server_user_manager/widgets/identity_created_card.h"
#include "ui/server_user_manager/widgets/key_manager_info_card.h"
// The profile helpers of the unit tests (their fixture folder is not used here).
#ifndef ZELVOR_TEST_DATA_DIR
#define ZELVOR_TEST_DATA_DIR ""
#endif
#include "wallet_test_util.h"
#include "widgets/loader_box.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using gtktest::accessibleName;
using gtktest::pump;
using gtktest::pumpUntil;
using Card = KeyManagerPageController::Card;
using ErrorButton = KeyManagerPageController::ErrorButton;
using Action = KeyManagerInfoCard::Action;

// Every text of the visible labels below w, in order; the labels of buttons below w only
// with intoButtons.
void collectTexts(Gtk::Widget& w, std::vector<std::string>& out, bool intoButtons, bool root = true) {
  // A hidden widget ends the walk at once, so the labels of hidden cards and of anything inside
  // them are never collected.
  if (!w.get_visible()) return;
  // The widget the walk starts from is kept even when it is a button; only buttons further down
  // are skipped, and then with everything inside them, unless intoButtons is set.
  if (!root && !intoButtons && dynamic_cast<Gtk::Button*>(&w)) return;
  // A label's own text goes in before anything below it, so the result is in depth-first order,
  // children in the order their container returns them.
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectTexts(*child, out, intoButtons, false);
}
// intoButtons defaults to true, so a plain call also returns the texts of button labels.
std::vector<std::string> texts(Gtk::Widget& w, bool intoButtons = true) {
  std::vector<std::string> out;
  collectTexts(w, out, intoButtons);
  return out;
}
// Only a whole label text counts as a match; a label that merely contains text does not.
bool hasText(Gtk::Widget& w, const std::string& text) {
  for (const auto& t : texts(w))
    if (t == text) return true;
  return false;
}
// The visible buttons below w, in order.
void collectButtons(Gtk::Widget& w, std::vector<Gtk::Button*>& out) {
  // Hidden widgets and everything under them are left out, as in collectTexts.
  if (!w.get_visible()) return;
  // The walk stops at a button, so a button nested inside another button is never listed on its
  // own.
  if (auto* b = dynamic_cast<Gtk::Button*>(&w)) {
    out.push_back(b);
    return;
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectButtons(*child, out);
}
// The names come from the accessibility layer, not from the label texts, so the checks compare
// what a screen reader would announce.
std::vector<std::string> buttonNames(Gtk::Widget& w) {
  std::vector<Gtk::Button*> buttons;
  collectButtons(w, buttons);
  std::vector<std::string> names;
  for (auto* b : buttons) names.push_back(accessibleName(*b));
  return names;
}
// The visible button below w with this accessible name (nullptr when there is none).
Gtk::Button* buttonNamed(Gtk::Widget& w, const std::string& name) {
  std::vector<Gtk::Button*> buttons;
  collectButtons(w, buttons);
  for (auto* b : buttons)
    if (accessibleName(*b) == name) return b;
  return nullptr;
}
// Unlike the collectors above, this count has no visibility check, so hidden separators are
// counted too.
int countSeparators(Gtk::Widget& w) {
  int n = dynamic_cast<Gtk::Separator*>(&w) ? 1 : 0;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) n += countSeparators(*child);
  return n;
}
// The name of the first accessible action of w ("" when it has none).
std::string firstActionName(Gtk::Widget& w) {
  // The widget's ATK object is checked for the action interface before the ATK_ACTION casts below
  // are used.
  AtkObject* a = gtk_widget_get_accessible(w.gobj());
  if (!ATK_IS_ACTION(a) || atk_action_get_n_actions(ATK_ACTION(a)) < 1) return "";
  const char* name = atk_action_get_name(ATK_ACTION(a), 0);
  // A null action name is turned into "", the same result as having no action at all.
  return name ? name : "";
}

// No network in these tests: every request fails at once as if the machine were offline;
// the addresses asked for are kept (requested) in order.
std::shared_ptr<ApiServer> server(const std::string& url, const std::string& description, bool fromList,
                                  const std::string& keyManagerUrl = "") {
  // Builds a bare ApiServer from the URL and fills in the fields the pages read.
  auto s = std::make_shared<ApiServer>(url);
  s->description = description;
  s->fromServerList = fromList;
  // An empty keyManagerUrl is how these tests model a server without a key service; the user
  // manager page then hides its verification card.
  s->keyManagerUrl = keyManagerUrl;
  return s;
}

// A response carrying only an error message; the pages are expected to show it in the error bar
// with an "[ERROR]: " prefix.
ServerResponse failure(const std::string& text) {
  ServerResponse r;
  r.setErrorMessage(text);
  return r;
}

// Each test gets a fresh data folder, an offline HTTP client, an initialised MainController and a
// real window showing the app's home page.
class ServerPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Emptying the registry first keeps controllers left by an earlier test from being found
    // again.
    ControllerRegistry::instance().clear();
    char tmpl[] = "/tmp/zelvor-servers-XXXXXX";
    // mkdtemp replaces the X's in the writable tmpl buffer and creates the folder; the result is
    // copied into dataDir before tmpl goes out of scope.
    dataDir = mkdtemp(tmpl);
    // The app's storage is pointed at the new folder, so every test starts with empty storage.
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    // The factory is installed before MainController starts, so requests made during start-up
    // already fail offline; every client it makes appends to the one shared requested vector that
    // asked() reads.
    HttpClient::setFactory(
        [requested = requested] { return std::make_shared<gtktest::OfflineHttpClient>(requested); });
    // The controller is registered and its start-up is run to completion before any widget exists.
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 760);
    window->add(engineView);
    // The app is mounted into engineView only after the box is in the window; the home page is
    // then expected on top of the navigator.
    MyApp::mount(GTK_WIDGET(engineView.gobj()));
    // With the fake factory, any browser window the app opens is recorded instead of shown, for
    // the open-window checks.
    Platform::instance().browserWindows = browserWindows;
    window->show_all();
    auto* home = dynamic_cast<IndexPage*>(nav().topPage());
    ASSERT_NE(home, nullptr);
    // Waiting for the home controller to be ready means every test begins from a settled home
    // page.
    ASSERT_TRUE(pumpUntil([home] { return home->controller()->isReady; }, "the home's start-up"));
  }
  void TearDown() override {
    // Teardown runs roughly in the reverse order of SetUp: the error bar is hidden, the window
    // goes before the navigator and the browser fake are reset, and the storage boxes are closed
    // before their folder is deleted.
    ErrorMessageSnackBarController::to()->hide();
    pending.clear();
    window.reset();
    Platform::instance().navigator.reset();
    Platform::instance().browserWindows.reset();
    // Any of the three boxes may be null (appBox and userBox are checked first), so only the boxes
    // that were opened are closed.
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
    ControllerRegistry::instance().clear();
    // Removing the factory stops later code from making clients that still write into this test's
    // requested vector.
    HttpClient::setFactory(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dataDir, ec);
  }

  // The navigator is cast without a check; it is taken to be a GtkNavigator once the app is
  // mounted.
  GtkNavigator& nav() { return *std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator); }
  template <typename P>
  P* top() {
    // nullptr whenever the page on top is of another type, which is how the tests ask what is
    // showing.
    return dynamic_cast<P*>(nav().topPage());
  }
  // Pushes route R and waits until its page was drawn and has done what it does when it
  // appears.
  template <typename R, typename P, typename... Arg>
  P& open(Arg&&... arg) {
    // push returns the route's result as a Task; spawnHeld keeps that flow running, and its
    // completion flag is kept in pending.
    pending.push_back(spawnHeld(nav().push<R>(std::forward<Arg>(arg)...)));
    // The page is read right after push, so push must put the new page on top without a main-loop
    // turn.
    P* page = top<P>();
    EXPECT_NE(page, nullptr);
    // Waiting for firstFrameDone also waits for what the page does when it appears, which runs
    // after its first frame.
    EXPECT_TRUE(pumpUntil([page] { return page->firstFrameDone(); }, std::string(R::name) + " drawn"));
    return *page;
  }
  // A route's result is awaited by a flow that the test keeps until it ends.
  template <typename T>
  std::shared_ptr<bool> spawnHeld(Task<T> task) {
    // The flag is shared by the test and the flow, so it stays valid whichever of them ends first.
    auto done = std::make_shared<bool>(false);
    spawn(
        [](Task<T> t, std::shared_ptr<bool> flag) -> Task<void> {
          co_await std::move(t);
          *flag = true;
        }(std::move(task), done),
        "ServerPagesTest");
    // The flag turns true when the route's flow returns, for example after its page is popped.
    return done;
  }
  void redraw(Controller& c) {
    // updateMe tells the controller's page to redraw, and pump lets the main loop carry that out
    // before the checks run.
    c.updateMe();
    pump();
  }
  void shot(const std::string& name) { EXPECT_TRUE(gtktest::saveScreenshot(*window, name)); }
  // Waits until the error bar shows text (it appears after the frame).
  void expectErrorBar(const std::string& text) {
    EXPECT_TRUE(pumpUntil(
        [&] {
          // visibleBar may be empty, and only a bar with exactly this message counts.
          const auto& bar = ErrorMessageSnackBarController::to()->visibleBar();
          return bar && bar->message == text;
        },
        "the error bar with " + text));
  }

  // The temporary folder made in SetUp, removed again in TearDown.
  std::string dataDir;
  std::shared_ptr<MainController> mc;
  // Held by pointer so TearDown can destroy the window before it resets the navigator and closes
  // storage.
  std::unique_ptr<Gtk::Window> window;
  // The box the app is mounted into; it is the window's only child.
  Gtk::Box engineView;
  std::shared_ptr<fakes::FakeBrowserWindowFactory> browserWindows =
      std::make_shared<fakes::FakeBrowserWindowFactory>();
  // Completion flags of the route flows started by open, released in TearDown.
  std::vector<std::shared_ptr<bool>> pending;
  // Created before SetUp runs, so the factory lambda captures this same vector; tests clear it
  // just before the step they want to observe.
  std::shared_ptr<std::vector<std::string>> requested = std::make_shared<std::vector<std::string>>();

  // Whether an address containing part was asked for since the last clear.
  bool asked(const std::string& part) const {
    // A substring match, so a host name matches any address on that host.
    for (const auto& url : *requested)
      if (url.find(part) != std::string::npos) return true;
    return false;
  }
  bool homeOnTop() { return top<IndexPage>() != nullptr; }
  // Back to the home from whatever page is on top.
  void backHome() {
    // popTo is called only when another page is on top; the wait covers a pop that finishes only
    // after later main-loop turns.
    if (!homeOnTop()) nav().popTo<IndexRoute>();
    ASSERT_TRUE(pumpUntil([this] { return homeOnTop(); }, "back on the home"));
  }
};

// What a screen does when it appears runs once, after its first frame, and never for a page
// that was not drawn.
struct StartingPage : Page {
  using Page::afterFirstFrame;
  using Page::Page;
};
// The callbacks registered with afterFirstFrame run once, after the page's first frame: 1 + 10
// gives 11, and the 100 from the page that was never shown must never be added.
TEST_F(ServerPagesTest, APageRunsItsStartOnceAfterItsFirstFrame) {
  int runs = 0;
  // A plain stack page, put into its own window below instead of the app's navigator.
  StartingPage page(0);
  Gtk::Label content("Inhalt");
  page.pack_start(content);
  page.afterFirstFrame([&] { ++runs; });
  page.afterFirstFrame([&] { runs += 10; });
  pump();
  EXPECT_EQ(runs, 0) << "not drawn yet";
  EXPECT_FALSE(page.firstFrameDone());
  {
    // This page is destroyed without ever being drawn, so its callback must not run later either;
    // otherwise runs would reach 111.
    StartingPage neverShown(0);
    neverShown.afterFirstFrame([&] { runs += 100; });
  }
  Gtk::Window w;
  w.add(page);
  w.show_all();
  ASSERT_TRUE(pumpUntil([&] { return page.firstFrameDone(); }, "the first frame"));
  EXPECT_EQ(runs, 11);
  ASSERT_TRUE(gtktest::waitForFrame(page, "a later frame"));
  EXPECT_EQ(runs, 11) << "only once";
  // The page is taken out of the window before the locals are destroyed; w is declared after page
  // and is destroyed first.
  w.remove();
}

// --- Server selection ---

TEST_F(ServerPagesTest, ServerSelectionOpensFromTheHomeAndListsEveryServerOnce) {
  auto* home = top<IndexPage>();
  // The home's own flow opens the server selection, and the page is expected on top straight away.
  home->controller()->runFlow(home->controller()->goToServerPage());
  auto* page = top<ApiServerPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntil([page] { return page->firstFrameDone(); }, "the server page drawn"));
  auto& c = *page->controller();
  // The list request fails at once offline, which clears waiting; only then are the servers set by
  // hand.
  ASSERT_TRUE(pumpUntil([&] { return !c.serverResponse.waiting; }, "the list fetched (offline)"));

  EXPECT_EQ(page->appBar()->title(), "Mit Server verbinden");
  EXPECT_TRUE(page->appBar()->backButton().get_visible());
  EXPECT_TRUE(hasText(page->card(), "Wähle den Server aus, mit dem Du arbeiten möchtest"));

  auto own = server("https://vote.example.org/api", "Der Server des Vereins", false);
  auto listed = server("https://abstimmen.example.net:8443/", "Ein angebotener Server", true);
  c.servers = {own, listed};
  // listBuilds counts how often the entry list was rebuilt, so the redraws below can be checked
  // for rebuilds.
  const int builds = page->listBuilds();
  redraw(c);
  ASSERT_EQ(page->entries().size(), 2u);
  EXPECT_EQ(page->listBuilds(), builds + 1);
  // One separator goes between two entries; with one entry there are none, as checked further
  // down.
  EXPECT_EQ(countSeparators(page->card()), 1);
  for (size_t i = 0; i < 2; ++i) {
    const auto& s = *c.servers[i];
    auto& entry = *page->entries()[i];
    // The title as the participant reads it (a line break in it stays), the description below.
    EXPECT_TRUE(hasText(entry, ApiServerController::entryTitle(s))) << s.serverUrl;
    EXPECT_TRUE(hasText(entry, s.description)) << s.serverUrl;
    EXPECT_EQ(accessibleName(entry), ApiServerPage::entryName(s));
    // The entry's title may contain a line break, but its accessible name must not.
    EXPECT_EQ(ApiServerPage::entryName(s).find('\n'), std::string::npos);
    // rfind with position 0 only looks for s.name() at the very start, a starts-with check.
    EXPECT_EQ(ApiServerPage::entryName(s).rfind(s.name(), 0), 0u) << "the name starts with the host";
    EXPECT_TRUE(entry.get_sensitive());
    EXPECT_TRUE(entry.get_can_focus()) << "Enter and Space reach it";
    // The first ATK action of the entry is the button's "click".
    EXPECT_EQ(firstActionName(entry), "click");
  }
  // The veil stays hidden because the response is no longer waiting.
  EXPECT_FALSE(page->loaderBox().veil().get_visible());
  shot("api_server_page");

  // Redraws that change nothing keep the list (and the focus in it).
  page->entries()[1]->grab_focus();
  redraw(c);
  redraw(c);
  EXPECT_EQ(page->listBuilds(), builds + 1);
  EXPECT_TRUE(page->entries()[1]->has_focus());
  // A changed description, or another server, rebuilds it.
  listed->description = "Neu beschrieben";
  redraw(c);
  EXPECT_EQ(page->listBuilds(), builds + 2);
  EXPECT_TRUE(hasText(*page->entries()[1], "Neu beschrieben"));
  c.servers = {listed};
  redraw(c);
  EXPECT_EQ(page->listBuilds(), builds + 3);
  EXPECT_EQ(page->entries().size(), 1u);
  EXPECT_EQ(countSeparators(page->card()), 0);
  // An empty list leaves no entries at all.
  c.servers.clear();
  redraw(c);
  EXPECT_TRUE(page->entries().empty());
}

TEST_F(ServerPagesTest, ServerSelectionVeilAndFailureFollowTheResponse) {
  auto& page = open<ApiServerRoute, ApiServerPage>();
  auto& c = *page.controller();
  ASSERT_TRUE(pumpUntil([&] { return !c.serverResponse.waiting; }, "the list fetched (offline)"));
  c.servers = {server("https://vote.example.org/api", "Der Server des Vereins", true)};

  // A fresh response with waiting set is all that is needed to raise the veil.
  c.serverResponse = ServerResponse();
  c.serverResponse.waiting = true;
  redraw(c);
  EXPECT_TRUE(page.loaderBox().veil().get_visible());
  // Waiting for the veil's own frame makes sure the screenshot shows it.
  EXPECT_TRUE(gtktest::waitForFrame(page.loaderBox().veil(), "the veil drawn"));
  shot("api_server_page_waiting");

  // A failed response drops the veil, and its message reaches the error bar with the "[ERROR]: "
  // prefix.
  c.serverResponse = failure("Der Server antwortet nicht");
  redraw(c);
  EXPECT_FALSE(page.loaderBox().veil().get_visible());
  expectErrorBar("[ERROR]: Der Server antwortet nicht");
  shot("api_server_page_failure");
}

// --- Server user manager ---

struct ManagerState {
  const char* name;
  bool keyService;
  bool identityCreated;
  bool waiting;
};

TEST_F(ServerPagesTest, ServerUserManagerShowsTheCardsOfEachState) {
  // With a key service, without one, after an identity was created, and while a request is
  // waiting.
  const ManagerState states[] = {
      {"with_key_service", true, false, false},
      {"without_key_service", false, false, false},
      {"identity_created", true, true, false},
      {"waiting", true, false, true},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    // A fresh server per row; keyService decides only whether it gets a key manager address.
    auto srv = server("https://vote.example.org/api/", "Der Server des Vereins", false,
                      s.keyService ? "https://keys.example.org/status" : "");
    auto& page = open<ServerUserManagerRoute, ServerUserManagerPage>(srv);
    auto& c = *page.controller();
    // The route hands the controller the very ApiServer object that was passed in.
    EXPECT_EQ(c.apiServer, srv);
    c.identityCreated = s.identityCreated;
    c.serverResponse = ServerResponse();
    c.serverResponse.waiting = s.waiting;
    redraw(c);

    // The title is the host of the server's address, without scheme or path.
    EXPECT_EQ(page.appBar()->title(), "vote.example.org");
    EXPECT_EQ(page.identityCard().get_visible(), s.identityCreated);
    // The first check ties the card to the controller's own rule; the second shows that rule comes
    // down to keyService in these rows.
    EXPECT_EQ(page.verificationCard().get_visible(), !s.identityCreated && c.showVerificationCard());
    EXPECT_EQ(page.verificationCard().get_visible(), !s.identityCreated && s.keyService);
    EXPECT_EQ(page.manualCard().get_visible(), !s.identityCreated);
    EXPECT_TRUE(page.withoutCard().get_visible()) << "always, last";
    EXPECT_EQ(page.loaderBox().veil().get_visible(), s.waiting);
    EXPECT_EQ(accessibleName(page.withoutButton()), "Ohne Identitätsprüfung fortfahren");
    EXPECT_TRUE(page.withoutButton().get_sensitive());

    if (page.verificationCard().get_visible()) {
      EXPECT_EQ(page.hostLabel().get_text(), "vote.example.org");
      EXPECT_EQ(page.urlLabel().get_text(), "https://vote.example.org/api/");
      // The verification card's text is the verification text and the automated text, joined by a
      // blank line.
      EXPECT_EQ(page.verificationText().get_text(),
                ServerUserManagerController::verificationText("vote.example.org") + "\n\n" +
                    ServerUserManagerController::automatedText("vote.example.org"));
      EXPECT_EQ(accessibleName(page.startButton()), "Identitätsprüfung starten");
      EXPECT_TRUE(page.startButton().get_sensitive());
      // The host name stands out at 20 points.
      PangoAttrList* attrs = gtk_label_get_attributes(page.hostLabel().gobj());
      ASSERT_NE(attrs, nullptr);
      PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
      PangoAttribute* size = pango_attr_iterator_get(it, PANGO_ATTR_SIZE);
      // A Pango size is given in Pango units, so 20 points is 20 * PANGO_SCALE; a missing size
      // attribute yields 0 and fails the check.
      EXPECT_EQ(size ? reinterpret_cast<PangoAttrInt*>(size)->value : 0, 20 * PANGO_SCALE);
      pango_attr_iterator_destroy(it);
    }
    if (page.manualCard().get_visible()) {
      EXPECT_TRUE(hasText(page.manualCard(),
                          "Wenn Du bereits verifiziert wurdest, kannst Du hier die Daten eintragen:"));
      EXPECT_TRUE(hasText(page.manualCard(), "Teilnehmerkennung *"));
      EXPECT_TRUE(hasText(page.manualCard(), "Verifizierungscode *"));
      EXPECT_EQ(accessibleName(*page.participantIdField().entry()), "Teilnehmerkennung");
      EXPECT_EQ(accessibleName(*page.verificationCodeField().entry()), "Verifizierungscode");
      // No text view means both fields are single-line entries.
      EXPECT_EQ(page.participantIdField().textView(), nullptr) << "single line";
      EXPECT_EQ(page.verificationCodeField().textView(), nullptr) << "single line";
      EXPECT_EQ(accessibleName(page.manualButton()), "weiter");
    }
    if (s.identityCreated) {
      EXPECT_TRUE(hasText(page.identityCard(), "Identität erstellt"));
      EXPECT_EQ(page.identityCard().text().get_text(),
                ServerUserManagerController::identityCreatedText("vote.example.org"));
      EXPECT_EQ(accessibleName(page.identityCard().button()), "OK, verstanden");
      EXPECT_TRUE(page.identityCard().button().get_sensitive());
      // The confirmation comes first, the way on without verification last.
      EXPECT_EQ(buttonNames(page),
                (std::vector<std::string>{"Zurück", "OK, verstanden", "Ohne Identitätsprüfung fortfahren"}));
    }
    EXPECT_TRUE(gtktest::waitForFrame(page, "the state drawn"));
    shot(std::string("server_user_manager_page_") + s.name);
    // Each row ends back on the home, so the next row opens its own page and controller.
    nav().pop();
    ASSERT_TRUE(pumpUntil([this] { return top<IndexPage>() != nullptr; }, "back on the home"));
  }
}

TEST_F(ServerPagesTest, ServerUserManagerFieldsFeedTheControllerAndWeiterFollowsIt) {
  auto srv = server("https://vote.example.org/api/", "", false, "https://keys.example.org/status");
  auto& page = open<ServerUserManagerRoute, ServerUserManagerPage>(srv);
  auto& c = *page.controller();
  EXPECT_TRUE(page.participantIdField().entry()->get_text().empty());

  struct Typed {
    const char* id;
    const char* code;
    bool waiting;
  };
  // The id and code lengths vary between 0, 3 and 4 characters, and one row repeats a valid pair
  // while waiting, which must disable "weiter" and show it loading whatever was typed.
  const Typed typed[] = {
      {"", "", false},         {"abc", "abcd", false}, {"abcd", "abc", false},
      {"abcd", "abcd", false}, {"abcd", "abcd", true}, {"T-4711", "Vx93kQ", false},
  };
  for (const auto& t : typed) {
    SCOPED_TRACE(std::string(t.id) + "/" + t.code + (t.waiting ? " waiting" : ""));
    // waiting is set before typing, so the redraws that typing causes already see it.
    c.serverResponse.waiting = t.waiting;
    page.participantIdField().entry()->set_text(t.id);
    page.verificationCodeField().entry()->set_text(t.code);
    redraw(c);
    // What the participant types reaches the controller's text values.
    EXPECT_EQ(c.participantIdController->text(), t.id);
    EXPECT_EQ(c.verificationCodeController->text(), t.code);
    // Every change redrew the page: "weiter" follows the controller's rule at once.
    EXPECT_EQ(page.manualButton().get_sensitive(), c.allowManualRegister() && !t.waiting);
    EXPECT_EQ(page.manualButton().isLoading(), t.waiting);
  }
  // Clearing waiting keeps the later steps from being drawn as still loading.
  c.serverResponse.waiting = false;
  redraw(c);

  // Text the controller sets shows in the fields.
  c.participantIdController->setText("P-0001");
  pump();
  EXPECT_EQ(page.participantIdField().entry()->get_text(), "P-0001");

  // A refused registration: the cards stay, the failure shows in the bar.
  c.serverResponse = failure("Teilnehmerkennung unbekannt");
  redraw(c);
  EXPECT_TRUE(page.manualCard().get_visible());
  EXPECT_FALSE(page.identityCard().get_visible());
  expectErrorBar("[ERROR]: Teilnehmerkennung unbekannt");
  shot("server_user_manager_page_failure");
}

// --- Identity check ---

struct ErrorSet {
  const char* name;
  std::vector<KeyManagerPageController::ButtonEntry> buttons;
  std::vector<Action> actions;
};

// The card for every state the controller can name: titles, texts, buttons and what each
// button asks for.
TEST_F(ServerPagesTest, IdentityCheckCardShowsTheTextsAndButtonsOfEachCard) {
  // This local vector, not the fixture's asked(), collects the actions the card reports.
  std::vector<Action> asked;
  Gtk::Window w;
  w.set_default_size(800, 600);
  // The card is tested on its own in a separate window; each click hands one Action to this
  // callback.
  KeyManagerInfoCard info([&](Action a) { asked.push_back(a); });
  w.add(info);
  w.show_all();

  struct Expect {
    const char* name;
    Card card;
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    std::vector<Action> actions;
  };
  const std::string openWindowTitle =
      "Für die Identitätsprüfung muss ein neues Fenster geöffnet werden. Sollte dies nicht automatisch "
      "geschehen, klicke bitte auf „Fenster öffnen“.";
  // One row per card; the "none" card shows no texts and no buttons.
  const Expect table[] = {
      {"none", Card::none, {}, {}, {}},
      {"finish",
       Card::finish,
       {"Identität erstellt", ServerUserManagerController::identityCreatedText("vote.example.org")},
       {"OK, verstanden"},
       {Action::goToIndexPage}},
      {"register_keys",
       Card::registerKeys,
       {"Identitätsprüfung wird abgeschlossen"},
       {"Abbrechen"},
       {Action::userAbort}},
      {"open_window", Card::openWindow, {openWindowTitle}, {"Fenster öffnen"}, {Action::openWindow}},
      {"canceled",
       Card::canceled,
       {"Verifizierung abgebrochen", "Die Verifizierung wurde abgebrochen"},
       {"Zurück", "Verifizierung erneut starten"},
       {Action::goToIndexPage, Action::startRegistration}},
      {"verifying",
       Card::verifying,
       {"Verifizierung Deiner Zugangsdaten"},
       {"Verifizierungsvorgang abbrechen"},
       {Action::userAbort}},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.name);
    // The third argument enables the open-window button, and the host is the one named in the
    // confirmation text.
    info.show(e.card, {}, true, "vote.example.org");
    pump();
    EXPECT_EQ(info.shownCard(), e.card);
    // Button labels are left out, so only the card's own texts are compared, in order.
    EXPECT_EQ(texts(info, false), e.texts);
    EXPECT_EQ(buttonNames(info), e.buttons);
    std::vector<Gtk::Button*> buttons;
    collectButtons(info, buttons);
    asked.clear();
    // Each button is enabled and clicked in walk order, so asked must list exactly one action per
    // button, in the same order.
    for (auto* b : buttons) {
      EXPECT_TRUE(b->get_sensitive());
      b->clicked();
    }
    EXPECT_EQ(asked, e.actions);
    EXPECT_TRUE(gtktest::saveScreenshot(w, std::string("key_manager_card_") + e.name));
  }

  // The confirmation names the server the check ran for.
  info.show(Card::finish, {}, true, "abstimmen.example.net");
  // No pump runs before this check, so show must update the labels straight away.
  EXPECT_TRUE(hasText(info, ServerUserManagerController::identityCreatedText("abstimmen.example.net")));

  // "Fenster öffnen" can be pressed only while an address is known.
  info.show(Card::openWindow, {}, false, "vote.example.org");
  EXPECT_FALSE(info.openWindowButton().get_sensitive());
  info.show(Card::openWindow, {}, true, "vote.example.org");
  EXPECT_TRUE(info.openWindowButton().get_sensitive());

  // The error card: its text and the buttons it is given, in their order, each asking for its
  // own operation.
  using E = KeyManagerPageController::ButtonEntry;
  // The back, restart and check buttons are always there; a redirect adds Go, and key data add
  // Logout, Register and Renewal.
  const ErrorSet sets[] = {
      {"plain",
       {{ErrorButton::back, "Zurück"},
        {ErrorButton::restart, "Verifizierung erneut starten"},
        {ErrorButton::checkStatus, "Check Status"}},
       {Action::goToIndexPage, Action::startRegistration, Action::checkStatus}},
      {"redirect",
       {{ErrorButton::back, "Zurück"},
        {ErrorButton::restart, "Verifizierung erneut starten"},
        {ErrorButton::checkStatus, "Check Status"},
        {ErrorButton::go, "Go"}},
       {Action::goToIndexPage, Action::startRegistration, Action::checkStatus, Action::go}},
      {"redirect_and_key_data",
       {E{ErrorButton::back, "Zurück"}, E{ErrorButton::restart, "Verifizierung erneut starten"},
        E{ErrorButton::checkStatus, "Check Status"}, E{ErrorButton::go, "Go"},
        E{ErrorButton::logout, "Logout"}, E{ErrorButton::register_, "Register"},
        E{ErrorButton::renewal, "Renewal"}},
       {Action::goToIndexPage, Action::startRegistration, Action::checkStatus, Action::go, Action::logout,
        Action::register_, Action::renewal}},
      {"key_data",
       {{ErrorButton::back, "Zurück"},
        {ErrorButton::restart, "Verifizierung erneut starten"},
        {ErrorButton::checkStatus, "Check Status"},
        {ErrorButton::logout, "Logout"},
        {ErrorButton::register_, "Register"},
        {ErrorButton::renewal, "Renewal"}},
       {Action::goToIndexPage, Action::startRegistration, Action::checkStatus, Action::logout,
        Action::register_, Action::renewal}},
  };
  for (const auto& s : sets) {
    SCOPED_TRACE(s.name);
    info.show(Card::error, s.buttons, true, "vote.example.org");
    pump();
    // The error card shows the same two texts whatever buttons it is given.
    EXPECT_EQ(texts(info, false),
              (std::vector<std::string>{
                  "Identitätsprüfung Deiner Zugangsdaten",
                  "Der Vorgang konnte nicht automatisch abgeschlossen werden. Bitte versuche es manuell"}));
    std::vector<std::string> labels;
    // The expected accessible names are the labels given in the entries, in the same order.
    for (const auto& b : s.buttons) labels.push_back(b.label);
    EXPECT_EQ(buttonNames(info), labels);
    asked.clear();
    for (auto* b : info.errorButtonWidgets()) {
      // Only the button itself, not the widget holding it, takes keyboard focus.
      EXPECT_FALSE(b->get_parent()->get_can_focus()) << "only the button takes the focus";
      b->clicked();
    }
    EXPECT_EQ(asked, s.actions);
    EXPECT_TRUE(gtktest::saveScreenshot(w, std::string("key_manager_card_error_") + s.name));
  }
  // The same buttons again are not rebuilt.
  auto* first = info.errorButtonWidgets().front();
  info.show(Card::error, sets[3].buttons, true, "vote.example.org");
  EXPECT_EQ(info.errorButtonWidgets().front(), first);
}

// One controller state for the identity check page: the fields set by hand before each redraw.
struct KeyState {
  const char* name;
  RegStatus regStatus;
  bool showWebView;
  bool waitingForOpenWindowClick;
  bool withRedirect;
  bool withKeyData;
  std::string windowUrl;
  bool waiting;
};

TEST_F(ServerPagesTest, IdentityCheckPageDrawsTheControllersCardInEachState) {
  auto srv = server("https://vote.example.org/api/", "", false, "https://keys.example.org/status");
  auto& page = open<KeyManagerRoute, KeyManagerPage>(srv);
  auto& c = *page.controller();
  EXPECT_EQ(c.apiServer, srv);
  EXPECT_EQ(page.appBar()->title(), "Verifizierung der Identität");
  EXPECT_TRUE(page.appBar()->backButton().get_visible());
  // Whatever the start of the check did (offline), it settles.
  ASSERT_TRUE(pumpUntil([&] { return !c.keyServerRequest && !c.serverResponse.waiting; }, "the first check"));

  // Key data reused by the rows that set withKeyData.
  KeyData keyData;
  keyData.participantId = "P-0001";
  keyData.profileId = "17";
  keyData.urlLogout = "https://keys.example.org/logout";
  const KeyState states[] = {
      {"start", RegStatus::startLogin, false, false, false, false, "", false},
      {"open_window", RegStatus::startLogin, false, true, true, false, "https://login.example.org/", false},
      {"open_window_no_address", RegStatus::startLogin, false, true, false, false, "", false},
      {"web_view", RegStatus::startLogin, true, false, true, false, "", false},
      {"register_keys", RegStatus::registerKeys, false, false, false, true, "", true},
      {"finish", RegStatus::finish, false, false, false, true, "", false},
      {"canceled", RegStatus::canceled, false, false, false, false, "", false},
      {"error", RegStatus::error, false, false, false, false, "", false},
      {"error_redirect", RegStatus::error, false, false, true, false, "", false},
      {"error_redirect_key_data", RegStatus::error, false, false, true, true, "", false},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    c.regStatus = s.regStatus;
    c.showWebView = s.showWebView;
    c.waitingForOpenWindowClick = s.waitingForOpenWindowClick;
    // Rows without a redirect clear it, so no value carries over from the previous row.
    c.redirect = s.withRedirect ? std::optional<std::string>("https://login.example.org/") : std::nullopt;
    c.keyData = s.withKeyData ? std::optional<KeyData>(keyData) : std::nullopt;
    c.windowUrl = s.windowUrl;
    c.serverResponse = ServerResponse();
    c.serverResponse.waiting = s.waiting;
    redraw(c);

    // The test does not decide which card a state leads to; it takes the controller's answer and
    // checks that the page shows that card.
    const Card card = c.card();
    EXPECT_EQ(page.infoCard().shownCard(), card);
    // Only the none card leaves the info card without a visible card.
    EXPECT_EQ(page.infoCard().visibleCard() != nullptr, card != Card::none);
    EXPECT_EQ(page.loaderBox().veil().get_visible(), s.waiting);
    if (card == Card::openWindow) {
      // The open-window button follows the controller's openWindowEnabled, which differs between
      // the rows with and without a window address.
      EXPECT_EQ(page.infoCard().openWindowButton().get_sensitive(), c.openWindowEnabled());
    }
    if (card == Card::error) {
      std::vector<std::string> labels;
      // The error card must list exactly the controller's error buttons, in their order.
      for (const auto& b : c.errorButtons()) labels.push_back(b.label);
      EXPECT_EQ(buttonNames(page.infoCard()), labels);
    }
    if (card == Card::finish) {
      EXPECT_TRUE(
          hasText(page.infoCard(), ServerUserManagerController::identityCreatedText("vote.example.org")));
    }
    EXPECT_TRUE(gtktest::waitForFrame(page, "the state drawn"));
    shot(std::string("key_manager_page_") + s.name);
  }

  // A failed response in the error state reaches the error bar with the usual prefix.
  c.serverResponse = failure("Schlüssel abgelehnt");
  c.regStatus = RegStatus::error;
  redraw(c);
  expectErrorBar("[ERROR]: Schlüssel abgelehnt");
}

TEST_F(ServerPagesTest, IdentityCheckBackArrowAsksTheController) {
  auto srv = server("https://vote.example.org/api/", "", false, "https://keys.example.org/status");
  auto& page = open<KeyManagerRoute, KeyManagerPage>(srv);
  auto& c = *page.controller();
  ASSERT_TRUE(pumpUntil([&] { return !c.keyServerRequest && !c.serverResponse.waiting; }, "the first check"));
  // Outside the finished state the back arrow is expected to leave the page.
  c.regStatus = RegStatus::error;
  redraw(c);
  // Outside the finished state the controller lets the page go.
  std::weak_ptr<KeyManagerPageController> weak = page.controller();
  page.appBar()->backButton().clicked();
  ASSERT_TRUE(pumpUntil([this] { return top<IndexPage>() != nullptr; }, "back on the home"));
  EXPECT_TRUE(pumpUntil([&] { return weak.expired(); }, "the page's controller released"));
}

// --- What the buttons do: each one reaches its operation (seen by what the controller then
// asks for, shows or opens) ---

TEST_F(ServerPagesTest, ChoosingAServerByClickOrEnterAsksThatServer) {
  auto& page = open<ApiServerRoute, ApiServerPage>();
  auto& c = *page.controller();
  ASSERT_TRUE(pumpUntil([&] { return !c.serverResponse.waiting; }, "the list fetched (offline)"));
  c.servers = {server("https://vote.example.org/api", "Der Server des Vereins", true),
               server("https://abstimmen.example.net/", "Ein angebotener Server", true)};
  redraw(c);
  ASSERT_EQ(page.entries().size(), 2u);

  // Cleared just before the click, so only the requests that the click causes are seen.
  requested->clear();
  page.entries()[1]->clicked();
  ASSERT_TRUE(pumpUntil([&] { return asked("abstimmen.example.net") && !c.serverResponse.waiting; },
                        "the details of the clicked server asked for"));
  // Only the chosen server is asked; the other entry's host must not show up.
  EXPECT_FALSE(asked("vote.example.org"));
  // Offline: the page stays and says why.
  EXPECT_EQ(top<ApiServerPage>(), &page);
  ASSERT_TRUE(c.serverResponse.errorMessage());
  expectErrorBar(*c.serverResponse.errorMessage());

  // Enter on the focused entry (the keyboard's activation) does the same.
  requested->clear();
  page.entries()[0]->grab_focus();
  // activate is the keyboard's activation of the focused entry, the same signal Enter sends.
  page.entries()[0]->activate();
  EXPECT_TRUE(pumpUntil([&] { return asked("vote.example.org") && !c.serverResponse.waiting; },
                        "the details of the entered server asked for"));
}

TEST_F(ServerPagesTest, ServerUserManagerButtonsLeadOn) {
  struct Row {
    const char* button;
    bool identityCreated;
    // The condition that shows the button led where it should.
    std::function<bool()> arrived;
  };
  // The way on without verification and the confirmation lead home; the start of the check leads
  // to the identity check page.
  const Row rows[] = {
      {"Ohne Identitätsprüfung fortfahren", false, [this] { return homeOnTop(); }},
      {"Identitätsprüfung starten", false, [this] { return top<KeyManagerPage>() != nullptr; }},
      {"OK, verstanden", true, [this] { return homeOnTop(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.button);
    auto srv = server("https://vote.example.org/api/", "", false, "https://keys.example.org/status");
    auto& page = open<ServerUserManagerRoute, ServerUserManagerPage>(srv);
    page.controller()->identityCreated = r.identityCreated;
    // The redraw is needed so the identity card and its "OK, verstanden" button are showing in
    // that row.
    redraw(*page.controller());
    // The search covers the whole page, app bar included.
    auto* b = buttonNamed(page, r.button);
    ASSERT_NE(b, nullptr);
    b->clicked();
    EXPECT_TRUE(pumpUntil(r.arrived, std::string("where ") + r.button + " leads"));
    // Every row ends on the home, whatever page the button opened.
    backHome();
  }
}

TEST_F(ServerPagesTest, ManualRegistrationIsSentByWeiterOrEnterOnlyWhenAllowed) {
  // An unlocked profile whose own account submits the typed id and code.
  auto profile = test::newProfile("Anna", test::units("pw-Anna"));
  runSync(mc->onWalletDecrypted(profile));
  auto srv = server("https://vote.example.org/api/", "", false, "https://keys.example.org/status");
  // Keys of the server, so the request is sealed and sent (any 32 bytes make an X25519 key).
  std::string keys;
  for (int i = 0; i < 21; ++i) keys += "CQkJ";
  // The key string must be accepted by createPublicKeysFromConcat, as asserted next, or the
  // request would not be sealed and sent.
  srv->serverPublicKeys = keys + "CQ==";
  ASSERT_TRUE(srv->createPublicKeysFromConcat());
  auto& page = open<ServerUserManagerRoute, ServerUserManagerPage>(srv);
  auto& c = *page.controller();
  // A send is complete once the server's host was asked for and the response is no longer waiting.
  auto submitted = [&] { return asked("vote.example.org") && !c.serverResponse.waiting; };

  // Three characters in the id: Enter in the code field sends nothing.
  requested->clear();
  page.participantIdField().entry()->set_text("abc");
  page.verificationCodeField().entry()->set_text("abcd");
  pump();
  EXPECT_FALSE(page.manualButton().get_sensitive());
  page.verificationCodeField().entry()->activate();
  pump();
  EXPECT_FALSE(c.serverResponse.waiting);
  EXPECT_TRUE(requested->empty());

  // Four: Enter sends; offline the cards stay and the bar says why.
  page.participantIdField().entry()->set_text("abcd");
  pump();
  EXPECT_TRUE(page.manualButton().get_sensitive());
  page.verificationCodeField().entry()->activate();
  ASSERT_TRUE(pumpUntil(submitted, "the registration sent by Enter"));
  // The offline failure leaves no identity created and the manual card in place.
  EXPECT_FALSE(c.identityCreated);
  EXPECT_TRUE(page.manualCard().get_visible());
  ASSERT_TRUE(c.serverResponse.errorMessage());
  expectErrorBar(*c.serverResponse.errorMessage());

  // "weiter" sends as well.
  ErrorMessageSnackBarController::to()->hide();
  requested->clear();
  // The id stays "abcd"; only the code changes.
  page.verificationCodeField().entry()->set_text("Vx93kQ");
  pump();
  ASSERT_TRUE(page.manualButton().get_sensitive());
  page.manualButton().clicked();
  EXPECT_TRUE(pumpUntil(submitted, "the registration sent by weiter"));
  // The profile is locked again before TearDown closes the storage.
  runSync(mc->lockWallet());
}

// One button of the identity check page: the state to draw, the button's name and what clicking it
// must lead to.
struct ButtonRow {
  const char* name;
  RegStatus regStatus;
  const char* button;
  // What the click must lead to.
  enum class Sees { home, request, openWindowCard, windowShown, canceledCard } sees;
  // Depending on sees, the address that must be requested, set as the window address, or shown in
  // the window.
  std::string address;  // the request asked for, or the address shown
};

TEST_F(ServerPagesTest, IdentityCheckButtonsReachTheirOperations) {
  const std::string status = "https://keys.example.org/status";
  using S = ButtonRow::Sees;
  // Restart asks the key manager's status address, Check Status the controller's urlStatus, Go
  // opens the window card for the redirect, and the key data buttons ask their key data addresses.
  const ButtonRow rows[] = {
      {"error_back", RegStatus::error, "Zurück", S::home, ""},
      {"error_restart", RegStatus::error, "Verifizierung erneut starten", S::request, status},
      {"error_check", RegStatus::error, "Check Status", S::request, status + "?round=2"},
      {"error_go", RegStatus::error, "Go", S::openWindowCard, "https://login.example.org/start"},
      {"error_logout", RegStatus::error, "Logout", S::request, "https://keys.example.org/logout"},
      {"error_register", RegStatus::error, "Register", S::request, "https://keys.example.org/register"},
      {"error_renewal", RegStatus::error, "Renewal", S::request, "https://keys.example.org/renewal"},
      {"open_window", RegStatus::startLogin, "Fenster öffnen", S::windowShown,
       "https://login.example.org/start"},
      {"verifying_abort", RegStatus::startLogin, "Verifizierungsvorgang abbrechen", S::canceledCard, ""},
      {"register_keys_abort", RegStatus::registerKeys, "Abbrechen", S::canceledCard, ""},
      {"canceled_back", RegStatus::canceled, "Zurück", S::home, ""},
      {"canceled_restart", RegStatus::canceled, "Verifizierung erneut starten", S::request, status},
      {"finish", RegStatus::finish, "OK, verstanden", S::home, ""},
  };
  KeyData keyData;
  keyData.participantId = "P-0001";
  keyData.profileId = "17";
  keyData.urlLogout = "https://keys.example.org/logout";
  keyData.urlRegister = "https://keys.example.org/register";
  keyData.urlRenewal = "https://keys.example.org/renewal";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto srv = server("https://vote.example.org/api/", "", false, status);
    auto& page = open<KeyManagerRoute, KeyManagerPage>(srv);
    auto& c = *page.controller();
    ASSERT_TRUE(
        pumpUntil([&] { return !c.keyServerRequest && !c.serverResponse.waiting; }, "the first check"));
    c.regStatus = r.regStatus;
    // Every row sets the same redirect, status address and key data, so the error card offers all
    // seven buttons.
    c.redirect = "https://login.example.org/start";
    c.urlStatus = status + "?round=2";
    c.keyData = keyData;
    // Only the open-window row waits for the window click and sets a window address.
    const bool openWindow = r.sees == S::windowShown;
    c.waitingForOpenWindowClick = openWindow;
    c.windowUrl = openWindow ? r.address : "";
    redraw(c);
    // Cleared after the redraw and right before the click, so only the click's requests are seen.
    requested->clear();
    auto* b = buttonNamed(page.infoCard(), r.button);
    ASSERT_NE(b, nullptr);
    b->clicked();
    switch (r.sees) {
      case S::home:
        EXPECT_TRUE(pumpUntil([this] { return homeOnTop(); }, "the home"));
        break;
      case S::request:
        // asked matches a substring, so the expected address may appear anywhere in a requested
        // URL.
        EXPECT_TRUE(pumpUntil([&] { return asked(r.address); }, "a status request to " + r.address));
        break;
      case S::openWindowCard:
        EXPECT_TRUE(pumpUntil([&] { return page.infoCard().shownCard() == Card::openWindow; },
                              "the open-window card"));
        // Go sets the redirect as the window address, and the open-window button is then enabled.
        EXPECT_EQ(c.windowUrl, r.address);
        EXPECT_TRUE(page.infoCard().openWindowButton().get_sensitive());
        break;
      case S::windowShown:
        ASSERT_TRUE(
            pumpUntil([&] { return browserWindows->last() && browserWindows->last()->open; }, "the window"));
        // The window opened by the fake factory was shown exactly one address, the window address.
        EXPECT_EQ(browserWindows->last()->shown, (std::vector<std::string>{r.address}));
        break;
      case S::canceledCard:
        EXPECT_TRUE(
            pumpUntil([&] { return page.infoCard().shownCard() == Card::canceled; }, "the canceled card"));
        break;
    }
    // Each row leaves its page again, so the next row opens a new page and controller.
    backHome();
  }
}

}  // namespace
}  // namespace zelvor
