// SPDX-License-Identifier: GPL-3.0-or-later
// The voting list and the results under Xvfb. The list: its cards in each state (active and
// past, only past, nothing listed, a failure), the voted marks and the highlight of the last
// opened voting, the info card's "Details", and what a tap on an item does. Offline: the page's
// own request fails at once; the tests set the controller's state directly. The results: the
// summary and each type's marker and chart.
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
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "objects/comment_rules.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "offline_http_client.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "ui/home/index_page.h"
#include "ui/routes.h"
#include "ui/voting/voting_list_page.h"
#include "ui/voting/voting_result_page.h"
#include "ui/voting/voting_page.h"
#include "ui/voting/widgets/comment_box.h"
#include "ui/voting/widgets/embedded_voting.h"
#include "ui/voting/widgets/vote_button.h"
#include "ui/voting/widgets/vote_popup.h"
#include "ui/voting/widgets/voting_info_card.h"
#include "ui/voting/widgets/voting_menu_button.h"
#include "utils/date_time.h"
#include "widgets/card_widget.h"
#include "widgets/loader_box.h"
#include "widgets/text_field_widget.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using gtktest::accessibleName;
using gtktest::hasText;
using gtktest::pump;
using gtktest::pumpUntil;

// Depth-first search of the widget tree. A widget matches only when it is visible and its
// accessible name equals name. The search still walks into the children of a hidden container, so
// a visible child under a hidden parent can match. A non-container without a match returns false.
bool hasAccessibleName(Gtk::Widget& w, const std::string& name) {
  if (w.get_visible() && accessibleName(w) == name) return true;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children())
      if (hasAccessibleName(*child, name)) return true;
  return false;
}

// Builds a bare Voting with only id, title and status set. periodEnd is parsed from ISO 8601 text
// only when end is given, so the active votings in the tables leave it unset and only the past
// ones carry a date to be ordered by.
std::shared_ptr<Voting> voting(const std::string& id, const std::string& title, const std::string& status,
                               const char* end = nullptr) {
  auto v = std::make_shared<Voting>();
  v->id = id;
  v->title = title;
  v->status = status;
  if (end) v->periodEnd = DateTime::fromIso8601(end);
  return v;
}

// Each test gets a new data directory, an HTTP factory that only makes offline clients, a newly
// initialised MainController and a window with the app mounted. The event and account fields are
// filled in SetUp, and the tests mutate them before opening pages.
class VotingListPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from an empty registry; TearDown clears it again, so each test's MainController is
    // the only one registered.
    ControllerRegistry::instance().clear();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/zelvor-votings-XXXXXX";
    dataDir = mkdtemp(tmpl);
    // The third argument 1 overwrites any ZELVOR_DATA_DIR already set, so storage opened by the
    // controller lands in this test's directory.
    setenv("ZELVOR_DATA_DIR", dataDir.c_str(), 1);
    // Every HttpClient made from here on is an OfflineHttpClient. TearDown sets the factory back
    // to nullptr.
    HttpClient::setFactory([] { return std::make_shared<gtktest::OfflineHttpClient>(); });
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    // Waits for initController to finish before any window is built, so the boxes TearDown closes
    // exist by then.
    runSync(mc->initController());
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 760);
    window->add(engineView);
    // MyApp::mount takes the raw GtkWidget behind engineView, which the window already holds.
    MyApp::mount(GTK_WIDGET(engineView.gobj()));
    window->show_all();
    // After mounting, the top page must be the home page. An ASSERT failing here stops the test
    // before its body runs.
    auto* home = dynamic_cast<IndexPage*>(nav().topPage());
    ASSERT_NE(home, nullptr);
    // Waits until the home controller reports isReady, so routes pushed later land on a settled
    // navigator.
    ASSERT_TRUE(pumpUntil([home] { return home->controller()->isReady; }, "the home's start-up"));
    event->name = "Mitgliederversammlung 2026";
    event->clientData.shortDescription = "Jährliche Versammlung";
    // A description that is not blank is what gives the info card its "Details" button. The test
    // without an account blanks it to check the opposite.
    event->clientData.description = "# Tagesordnung\n\n1. Bericht";
    account->eventId = event->id;
    // Ties the account to this event and a user id; saveVoted on it drives the voted marks.
    account->userId = "p-1";
  }
  void TearDown() override {
    // Hides the snack bar while the window still exists, before it is destroyed on the next line.
    ErrorMessageSnackBarController::to()->hide();
    window.reset();
    // The navigator is reset only after the window holding its pages is gone.
    Platform::instance().navigator.reset();
    // appBox and userBox may be null, so their boxes are read conditionally. The null entries in
    // the list are then skipped by the if.
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
    ControllerRegistry::instance().clear();
    HttpClient::setFactory(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dataDir, ec);
  }

  // Platform keeps the navigator as a base pointer. The static cast relies on it being a
  // GtkNavigator in this GTK build.
  GtkNavigator& nav() { return *std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator); }
  // Pushes the list route and keeps the returned task in pending so it outlives this call. It
  // waits for the first frame and for listLoaded. Offline, that first refresh ends with
  // errorMessage set. EXPECT is used instead of ASSERT because ASSERT cannot return a reference.
  VotingListPage& open(std::shared_ptr<Account> acc) {
    pending = nav().push<VotingListRoute>(EventObj(server, std::move(acc), event));
    auto* page = dynamic_cast<VotingListPage*>(nav().topPage());
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(pumpUntil([page] { return page->firstFrameDone(); }, "the voting list drawn"));
    EXPECT_TRUE(pumpUntil([page] { return page->controller()->listLoaded; }, "its first refresh done"));
    return *page;
  }
  // The controller's lists as a reply would leave them.
  void show(VotingListPage& page, std::vector<std::shared_ptr<Voting>> active,
            std::vector<std::shared_ptr<Voting>> past) {
    auto& c = *page.controller();
    c.activeVotings = std::move(active);
    c.pastVotings = std::move(past);
    // Clearing serverResponse and errorMessage drops the failure left by the offline refresh. The
    // cards then reflect only the two lists, as after a successful reply.
    c.serverResponse = ServerResponse();
    c.errorMessage.reset();
    c.listLoaded = true;
    // updateMe makes the page rebuild from the new lists. pump lets GTK process the rebuild before
    // the caller inspects widgets.
    c.updateMe();
    pump();
  }
  // Accessible names in the order page.items() returns them; the tables compare this order
  // exactly.
  std::vector<std::string> itemNames(VotingListPage& page) {
    std::vector<std::string> names;
    for (auto* item : page.items()) names.push_back(accessibleName(*item));
    return names;
  }
  void shot(const std::string& name) { EXPECT_TRUE(gtktest::saveScreenshot(*window, name)); }

  std::string dataDir;
  std::shared_ptr<MainController> mc;
  std::unique_ptr<Gtk::Window> window;
  Gtk::Box engineView;
  // Never reached: every client the factory makes is offline.
  std::shared_ptr<ApiServer> server = std::make_shared<ApiServer>("https://vote.example.org/api/");
  std::shared_ptr<VotingEvent> event = std::make_shared<VotingEvent>("mv-2026");
  std::shared_ptr<Account> account = std::make_shared<Account>(Mode::event);
  // Holds the task from the latest push. Each push replaces it.
  std::optional<Task<std::optional<NoResult>>> pending;
};

TEST_F(VotingListPageTest, CardsOfEachState) {
  auto& page = open(account);
  ASSERT_NE(page.infoCard(), nullptr);
  EXPECT_TRUE(hasText(*page.infoCard(), "Mitgliederversammlung 2026"));
  EXPECT_TRUE(hasText(*page.infoCard(), "Jährliche Versammlung"));
  EXPECT_NE(page.infoCard()->detailsButton(), nullptr);

  // Offline: the failure is shown and the empty line stands alone.
  EXPECT_TRUE(page.controller()->errorMessage);
  // With both lists empty after the failure, only the empty card is drawn, holding kEmptyLine.
  ASSERT_NE(page.emptyCard(), nullptr);
  EXPECT_TRUE(hasText(*page.emptyCard(), VotingListController::kEmptyLine));
  EXPECT_EQ(page.activeCard(), nullptr);
  shot("voting_list_page_failure");

  // items is the expected order of every list item. emptyInActive says whether kEmptyLine shows
  // inside the active card instead of its own card.
  struct Row {
    const char* name;
    std::vector<std::shared_ptr<Voting>> active, past;
    std::vector<std::string> items;
    bool activeCard, pastCard, emptyInActive;
  };
  // In active_and_past the past votings arrive dated March 1, 3, 2 and are expected as 3, 2, 1.
  // Past items are thus ordered by periodEnd, newest first, whatever their status ("closed" sorts
  // in with "finished"). Active items keep their given order. only_past still expects an active
  // card, holding the empty line. nothing expects neither card.
  const Row rows[] = {
      {"active_and_past",
       {voting("a1", "Entlastung des Vorstands", "open"), voting("a2", "Haushalt 2026", "open")},
       {voting("p1", "Protokoll März 1", "finished", "2026-03-01T10:00:00"),
        voting("p2", "Protokoll März 3", "closed", "2026-03-03T10:00:00"),
        voting("p3", "Protokoll März 2", "finished", "2026-03-02T10:00:00")},
       {"Entlastung des Vorstands", "Haushalt 2026", "Protokoll März 3", "Protokoll März 2", "Protokoll März 1"},
       true,
       true,
       false},
      {"only_past", {}, {voting("p1", "Protokoll", "finished", "2026-03-01T10:00:00")}, {"Protokoll"}, true, true, true},
      {"nothing", {}, {}, {}, false, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    show(page, r.active, r.past);
    EXPECT_EQ(itemNames(page), r.items);
    EXPECT_EQ(page.activeCard() != nullptr, r.activeCard);
    EXPECT_EQ(page.pastCard() != nullptr, r.pastCard);
    // In every row the separate empty card exists exactly when there is no active card.
    EXPECT_EQ(page.emptyCard() != nullptr, !r.activeCard);
    if (page.activeCard()) {
      EXPECT_TRUE(hasText(*page.activeCard(), VotingListController::kActiveHeadline));
      EXPECT_EQ(hasText(*page.activeCard(), VotingListController::kEmptyLine), r.emptyInActive);
    }
    if (page.pastCard()) {
      EXPECT_TRUE(hasText(*page.pastCard(), VotingListController::kPastHeadline));
    }
    shot(std::string("voting_list_page_") + r.name);
  }
}

// The voted mark comes from the account: saveVoted("a1") happens before show, so the first item is
// drawn already marked.
TEST_F(VotingListPageTest, VotedMarksLastOpenedAndATap) {
  auto& page = open(account);
  auto voted = voting("a1", "Entlastung", "open");
  auto fresh = voting("a2", "Haushalt", "open");
  auto finished = voting("p1", "Protokoll", "finished", "2026-03-01T10:00:00");
  account->saveVoted("a1");
  show(page, {voted, fresh}, {finished});
  ASSERT_EQ(page.items().size(), 3u);
  EXPECT_TRUE(page.items()[0]->get_style_context()->has_class("voted"));
  EXPECT_EQ(page.items()[0]->trailingIcon(), "emblem-ok-symbolic");
  EXPECT_FALSE(page.items()[1]->get_style_context()->has_class("voted"));
  EXPECT_EQ(page.items()[1]->trailingIcon(), "");
  // Only the past voting has a trailing icon without having been voted; the active one not voted
  // has none.
  EXPECT_FALSE(page.items()[2]->trailingIcon().empty());  // the finished voting's status icon

  // A tap marks the voting as the last opened one (its ballot comes with its own page).
  page.items()[1]->clicked();
  pump();
  EXPECT_EQ(page.controller()->lastOpenedVoting, fresh);
  ASSERT_EQ(page.items().size(), 3u);
  EXPECT_TRUE(page.items()[1]->get_style_context()->has_class("last-opened"));
  shot("voting_list_page_voted");

  // "Details": the description as a page of its own.
  ASSERT_NE(page.infoCard()->detailsButton(), nullptr);
  // The Details button pushes MarkdownViewRoute. findRoute returning non-zero means it is on the
  // stack.
  page.infoCard()->detailsButton()->clicked();
  EXPECT_TRUE(pumpUntil([this] { return nav().findRoute(MarkdownViewRoute::name) != 0; }, "the details page"));
}

TEST_F(VotingListPageTest, WithoutAccountNoMarksAndNoDetailsForABlankDescription) {
  // Whitespace only counts as blank, so no Details button is built.
  event->clientData.description = "   ";
  // Without an account no votes can be looked up, so no item gets the voted class.
  auto& page = open(nullptr);
  EXPECT_EQ(page.infoCard()->detailsButton(), nullptr);
  show(page, {voting("a1", "Entlastung", "open")}, {});
  ASSERT_EQ(page.items().size(), 1u);
  EXPECT_FALSE(page.items()[0]->get_style_context()->has_class("voted"));
}

TEST_F(VotingListPageTest, ResultsShowEachTypesMarkerAndChart) {
  struct Row {
    const char* name;
    std::string type;
    std::vector<std::pair<std::string, std::vector<VoteResult>>> options;
    // Each option's VoteResult pairs read as value then count, as the consensus row shows. Neubau
    // has 0×1, 1×2, 3×2 and one -100. The three real values give (0+2+6)/5 = 1,6, and all 1+2+2+1
    // = 6 make "Stimmen: 6". The single -100 becomes "Enthaltungen: 1". Umbau has only -100×4, so
    // "Enthaltungen: 4" and a dash for the average. The 3–3 yes-no tie expects a marker named
    // "Nein". The single-choice tie of 4, 4, 1 draws no named marker.
    std::vector<std::string> texts;  // shown somewhere on the page
    std::vector<std::string> names;  // accessible names of drawn markers
  };
  const Row rows[] = {
      {"consensus_5", "consensus-5", {{"Neubau", {{0, 1}, {1, 2}, {3, 2}, {-100, 1}}}, {"Umbau", {{-100, 4}}}},
       {"Widerstand-Punkte", "Stimmen: 6", "Enthaltungen: 1", "Enthaltungen: 4"},
       {"Durchschnittlicher Widerstand 1,6 – Neubau", "Durchschnittlicher Widerstand – – Umbau"}},
      {"yes_no_tie", "yes-no-rating", {{"Protokoll", {{1, 3}, {0, 3}}}}, {"Zustimmung", "Stimmen: 6"}, {"Nein"}},
      {"single_choice_tie", "single-choice", {{"Anna", {{1, 4}}}, {"Bernd", {{1, 4}}}, {"Clara", {{1, 1}}}},
       {"Stimmen", "4", "1"}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto v = std::make_shared<Voting>();
    v->id = r.name;
    v->title = std::string("Ergebnis ") + r.name;
    v->type = r.type;
    v->status = "finished";
    // participants and invalid feed the two summary lines checked below for every type.
    v->votingResult.participants = 7;
    v->votingResult.invalid = 1;
    for (const auto& [name, counts] : r.options) {
      VotingOption o;
      o.id = name;
      o.name = name;
      v->options.push_back(o);
      // Results are keyed by option id; here the id is the option's name.
      v->votingResult.optionResults[name] = counts;
    }
    pending = nav().push<VotingResultRoute>(VotingArgs{account, server, v, event});
    auto* page = dynamic_cast<VotingResultPage*>(nav().topPage());
    ASSERT_NE(page, nullptr);
    // get_mapped turning true means the results page is on screen.
    ASSERT_TRUE(pumpUntil([page] { return page->get_mapped(); }, "the results shown"));
    EXPECT_TRUE(hasText(*page, "Zusammenfassung der Auswertung"));
    EXPECT_TRUE(hasText(*page, "Abgegebene Stimmzettel: 7"));
    EXPECT_TRUE(hasText(*page, "Ungültige Stimmzettel: 1"));
    for (const auto& t : r.texts) EXPECT_TRUE(hasText(*page, t)) << t;
    for (const auto& n : r.names) EXPECT_TRUE(hasAccessibleName(*page, n)) << n;
    // One card per option, whatever the type.
    ASSERT_EQ(page->optionCards().size(), r.options.size());
    shot(std::string("voting_result_page_") + r.name);
    // Pops before the next row so each row gets a new results page on top of the list.
    nav().pop();
    pump();
  }
}

TEST_F(VotingListPageTest, BallotControlsFollowTheTypeAndSetTheVotes) {
  // Every ballot gets the same three open options; only the type differs.
  auto makeVoting = [](const std::string& id, const std::string& type) {
    auto v = std::make_shared<Voting>();
    v->id = id;
    v->title = "Stimmzettel " + id;
    v->type = type;
    v->status = "open";
    for (const char* name : {"Neubau", "Umbau", "Abriss"}) {
      VotingOption o;
      o.id = name;
      o.name = name;
      v->options.push_back(o);
    }
    return v;
  };
  // Same pattern as open: push, keep the task, wait until the page is mapped.
  auto openBallot = [&](const std::shared_ptr<Voting>& v) -> VotingPage& {
    pending = nav().push<VotingRoute>(VotingArgs{account, server, v, event});
    auto* page = dynamic_cast<VotingPage*>(nav().topPage());
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(pumpUntil([page] { return page->get_mapped(); }, "the ballot shown"));
    return *page;
  };

  // consensus-5: an inline row per option; a click sets the vote and the row shows it.
  auto consensus = makeVoting("c5", "consensus-5");
  auto& ballot = openBallot(consensus);
  ASSERT_NE(ballot.sendButton(), nullptr);
  EXPECT_TRUE(ballot.sendButton()->get_visible());
  // Umbau is options[1], so the click below must land in that option's vote.
  auto* row = ballot.rowOf("Umbau");
  ASSERT_NE(row, nullptr);
  VoteButton* three = nullptr;
  for (auto* b : row->buttons())
    if (b->value() == 3) three = b;
  ASSERT_NE(three, nullptr);
  three->clicked();
  pump();
  EXPECT_EQ(consensus->options[1].vote, 3);
  EXPECT_EQ(row->vote(), 3);
  // The controller records the change, which is what makes leaving ask first.
  EXPECT_TRUE(ballot.controller()->hasChanges);
  shot("voting_page_consensus_5");
  // Leaving with a change asks; "Nicht absenden" closes without sending.
  nav().pop();
  pump();

  // single-choice: radio buttons, the choice kept in selectedOptionId.
  auto single = makeVoting("s", "single-choice");
  auto& choice = openBallot(single);
  // A single-choice ballot builds no inline row, so rowOf finds nothing.
  EXPECT_EQ(choice.rowOf("Neubau"), nullptr);
  choice.controller()->setVotingSingleChoice("Abriss");
  pump();
  // Choosing Abriss, options[2], stores the choice as vote 1 on that option.
  EXPECT_EQ(single->options[2].vote, 1);
  shot("voting_page_single_choice");
  nav().pop();
  pump();

  // A type the client does not know: no send button.
  auto unknown = makeVoting("r", "ranking");
  auto& ranking = openBallot(unknown);
  ASSERT_NE(ranking.sendButton(), nullptr);
  // For the unknown type "ranking" the send button is built but kept hidden.
  EXPECT_FALSE(ranking.sendButton()->get_visible());
}

TEST_F(VotingListPageTest, CommentBoxesOpenCloseCountAndRedrawAlone) {
  auto v = std::make_shared<Voting>();
  v->id = "hallenbau";
  v->title = "Neubau der Sporthalle";
  v->type = "consensus-10";
  v->status = "open";
  CommentRules rules;
  // maxLength 12 limits the comment field. mandateType 2 with mandateValues 9 and 10 makes a
  // comment requested when the vote is one of those values. acceptance is set but not checked
  // here.
  rules.acceptance = 3;
  rules.maxLength = 12;
  rules.mandateType = 2;
  rules.mandateValues = {9, 10};
  v->commentRules = rules;
  v->votingComment = VotingComment{};
  for (const char* name : {"Variante A", "Variante B"}) {
    VotingOption o;
    o.id = name;
    o.name = name;
    // Each option and the voting as a whole start with an empty comment, so all three boxes are
    // built.
    o.comment = VotingComment{};
    v->options.push_back(o);
  }
  pending = nav().push<VotingRoute>(VotingArgs{account, server, v, event});
  auto* page = dynamic_cast<VotingPage*>(nav().topPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntil([page] { return page->get_mapped(); }, "the ballot shown"));
  CommentBox* a = page->commentBoxOf("Variante A");
  CommentBox* b = page->commentBoxOf("Variante B");
  CommentBox* whole = page->votingCommentBox();
  ASSERT_TRUE(a && b && whole);
  // Closed at first: only the button.
  EXPECT_FALSE(a->cardShown());
  EXPECT_EQ(a->toggleButton().get_label(), "Kommentar verfassen");
  EXPECT_TRUE(a->toggleButton().get_sensitive());
  shot("comment_boxes_closed");

  // Opening one box shows its card; typing redraws that box only and counts characters; the
  // field takes no more than the limit.
  a->toggleButton().clicked();
  pump();
  EXPECT_TRUE(a->cardShown());
  EXPECT_EQ(a->toggleButton().get_label(), "Kommentar verwerfen");
  EXPECT_EQ(a->titleLabel().get_text(), "Kommentar");
  // Sum of the other two boxes' redraw counts, compared after typing to show only box A redrew.
  const int otherRedraws = b->redraws() + whole->redraws();
  auto buffer = a->field()->textView()->get_buffer();
  buffer->set_text("Zu groß für uns");
  pump();
  // The limit counts characters, not bytes. "Zu groß für " is 12 characters but 14 UTF-8 bytes,
  // since ß and ü take two each. The rest of the typed text is dropped.
  EXPECT_EQ(v->options[0].comment->text, "Zu groß für ");
  EXPECT_EQ(a->counterLabel().get_text(), "12/12");
  EXPECT_EQ(b->redraws() + whole->redraws(), otherRedraws);
  // The field was not rebuilt: the same widget holds the text.
  EXPECT_EQ(a->field()->textView()->get_buffer()->get_text(), "Zu groß für ");

  // A vote of 9 makes B's comment mandatory: open, "erwünscht", its button disabled.
  page->controller()->setVotingValued("Variante B", 9);
  pump();
  EXPECT_TRUE(b->cardShown());
  EXPECT_EQ(b->titleLabel().get_text(), "Kommentar erwünscht");
  EXPECT_FALSE(b->toggleButton().get_sensitive());
  shot("comment_boxes_open_and_requested");
  // Changing the vote to 3 with an empty text closes it again, and it can be opened by hand.
  page->controller()->setVotingValued("Variante B", 3);
  pump();
  EXPECT_FALSE(b->cardShown());
  EXPECT_TRUE(b->toggleButton().get_sensitive());
  EXPECT_EQ(b->toggleButton().get_label(), "Kommentar verfassen");

  // "Kommentar verwerfen" closes A and keeps its text, which is then not sent.
  a->toggleButton().clicked();
  pump();
  EXPECT_FALSE(a->cardShown());
  EXPECT_EQ(v->options[0].comment->text, "Zu groß für ");
  // With the box closed, the map built for sending carries an empty comment, although the text is
  // still kept on the option.
  EXPECT_EQ(v->votingOptionToMap(v->options[0]).find("comment")->asText(), "");
  // The voting's box sits above the send button and works the same way.
  whole->toggleButton().clicked();
  pump();
  EXPECT_TRUE(whole->cardShown());
  EXPECT_EQ(accessibleName(*whole->field()->textView()), "Kommentar – Neubau der Sporthalle");
  whole->field()->textView()->get_buffer()->set_text(" Danke ");
  pump();
  // The voting's comment is sent with surrounding spaces trimmed: " Danke " becomes "Danke".
  EXPECT_EQ(v->ballotVotingComment(), "Danke");
  shot("comment_box_voting");
}

TEST_F(VotingListPageTest, TheMenuSwitchesTheSimplifiedDisplayAtOnce) {
  auto v = std::make_shared<Voting>();
  v->id = "c5";
  v->title = "Vereinsheim";
  v->type = "consensus-5";
  v->status = "open";
  VotingOption o;
  o.id = "o";
  o.name = "Anbau";
  v->options.push_back(o);
  // The menu must hold exactly one check item. expectTicked is its state before activate flips it.
  auto toggle = [](VotingMenuButton* menu, bool expectTicked) {
    Gtk::Menu& opened = menu->open();
    auto items = opened.get_children();
    ASSERT_EQ(items.size(), 1u);
    auto* check = dynamic_cast<Gtk::CheckMenuItem*>(items[0]);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->get_label(), "Vereinfachte Darstellung (schneller)");
    EXPECT_EQ(check->get_active(), expectTicked);
    check->activate();
  };
  // The setting starts off, so the first toggle turns the simplified display on.
  ASSERT_FALSE(mc->slowMachine);
  pending = nav().push<VotingRoute>(VotingArgs{account, server, v, event});
  auto* page = dynamic_cast<VotingPage*>(nav().topPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntil([page] { return page->get_mapped(); }, "the ballot shown"));
  ASSERT_NE(page->menuButton(), nullptr);
  EXPECT_NE(page->rowOf("o"), nullptr);  // consensus-5 has its inline row

  toggle(page->menuButton(), false);
  ASSERT_TRUE(pumpUntil([page] { return page->slowMachine(); }, "the ballot simplified"));
  EXPECT_TRUE(mc->slowMachine);
  // The new value is stored in the app box as a bool, not only on the controller.
  auto stored = mc->appBox->getValue(AppBoxEnum::slowMachine);
  ASSERT_TRUE(stored && stored->isBool());
  EXPECT_TRUE(stored->asBool());
  EXPECT_EQ(page->rowOf("o"), nullptr);  // no row for consensus-5 in the simplified display
  shot("voting_page_simplified");

  // Turning it off again brings back the inline row, with no reload of the page.
  toggle(page->menuButton(), true);
  ASSERT_TRUE(pumpUntil([page] { return !page->slowMachine(); }, "the full ballot back"));
  EXPECT_NE(page->rowOf("o"), nullptr);
  nav().pop();
  pump();

  // The results follow the same setting.
  v->status = "finished";
  v->votingResult.participants = 2;
  v->votingResult.optionResults["o"] = {{1, 1}, {3, 1}};
  pending = nav().push<VotingResultRoute>(VotingArgs{account, server, v, event});
  auto* results = dynamic_cast<VotingResultPage*>(nav().topPage());
  ASSERT_NE(results, nullptr);
  ASSERT_TRUE(pumpUntil([results] { return results->get_mapped(); }, "the results shown"));
  // The results page opens in the full display, since the setting was switched back above.
  EXPECT_FALSE(results->slowMachine());
  toggle(results->menuButton(), false);
  ASSERT_TRUE(pumpUntil([results] { return results->slowMachine(); }, "the results simplified"));
  EXPECT_EQ(results->optionCards().size(), 1u);
  shot("voting_result_page_simplified");
  // Switched off again so the setting ends as it started.
  toggle(results->menuButton(), true);
  ASSERT_TRUE(pumpUntil([results] { return !results->slowMachine(); }, "the full results back"));
}

TEST_F(VotingListPageTest, ALongBallotShowsItsFirstCardsAtOnceAndTheRestSoonAfter) {
  auto v = std::make_shared<Voting>();
  v->id = "lang";
  v->title = "Haushalt";
  v->type = "consensus-5";
  v->status = "open";
  // One card more than the first batch plus three batches of kCardsPerIdle. Building the last card
  // therefore needs work beyond those three batches, after construction.
  const size_t count = VotingPage::kFirstCards + 3 * VotingPage::kCardsPerIdle + 1;
  for (size_t i = 0; i < count; ++i) {
    VotingOption o;
    o.id = "o" + std::to_string(i);
    o.name = "Antrag " + std::to_string(i + 1);
    v->options.push_back(o);
  }
  v->options.back().vote = 4;  // a vote kept from before shows on the late card too
  pending = nav().push<VotingRoute>(VotingArgs{account, server, v, event});
  auto* page = dynamic_cast<VotingPage*>(nav().topPage());
  ASSERT_NE(page, nullptr);
  // Right after construction: the first cards only.
  EXPECT_NE(page->rowOf("o0"), nullptr);
  EXPECT_NE(page->rowOf("o" + std::to_string(VotingPage::kFirstCards - 1)), nullptr);
  EXPECT_EQ(page->rowOf("o" + std::to_string(VotingPage::kFirstCards)), nullptr);
  EXPECT_FALSE(page->allCardsBuilt());
  // Pumping lets the remaining cards be built until allCardsBuilt holds.
  ASSERT_TRUE(pumpUntil([page] { return page->allCardsBuilt(); }, "every card built"));
  auto* last = page->rowOf(v->options.back().id);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->vote(), 4);
  // A late card works like the first.
  page->controller()->setVotingValued(v->options.back().id, 1);
  pump();
  EXPECT_EQ(last->vote(), 1);
  // Leaving while cards are still being built is safe.
  nav().pop();
  pump();
  // Pushes the same Voting again, still holding vote 1, and pops before any pump, while
  // allCardsBuilt is still false.
  pending = nav().push<VotingRoute>(VotingArgs{account, server, v, event});
  auto* again = dynamic_cast<VotingPage*>(nav().topPage());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->allCardsBuilt());
  nav().pop();
  pump();
}

}  // namespace
}  // namespace zelvor
