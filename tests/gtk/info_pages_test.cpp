// SPDX-License-Identifier: GPL-3.0-or-later
// "App Info" and "About" in a real window: the tiles with the feed's values (a hostile feed shows
// "Unknown", the download address is a link), "Check for updates" waiting and failing; the About
// page's texts and entries in their order, each entry opening its page. Screenshots of each
// under build/tests/screenshots.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>

#include "async/completer.h"
#include "controller/controller_registry.h"
#include "controller/error_message_snack_bar_controller.h"
#include "controller/main_controller.h"
#include "objects/storage/path_provider.h"
#include "fake_platform.h"
#include "gtk_test_support.h"
#include "platform/gtk/gtk_navigator.h"
#include "ui/about/about_page.h"
#include "ui/about/license_list_page.h"
#include "ui/app_update/app_update_page.h"
#include "widgets/markdown_view.h"

namespace zelvor {
namespace {

using gtktest::pumpUntil;

// Answers each GET when the test says so.
class FeedClient : public HttpClient {
 public:
  Task<HttpResult> post(std::string, std::string, HttpHeaders) override { co_return HttpResult{}; }
  // The request is counted before the coroutine suspends on the gate. A test can therefore pump
  // until asked reaches a number, and then decide with answer or fail what that request returns.
  Task<HttpResult> get(std::string, HttpHeaders) override {
    ++asked;
    co_return co_await gate.wait();
  }
  void answer(int status, const std::string& body) {
    HttpResult r;
    r.statusCode = status;
    r.statusText = "OK";
    r.body = body;
    gate.complete(std::move(r));
    // The gate is replaced only after it has been completed. The request now waiting resumes with
    // this result, and the next get waits on a new, uncompleted completer.
    gate = Completer<HttpResult>();
  }
  // Completes the waiting request as a transport failure with no status code, which the page
  // treats as a failed check.
  void fail() {
    HttpResult r;
    r.failure = HttpFailure::Transport;
    r.statusText = "connection refused";
    gate.complete(std::move(r));
    gate = Completer<HttpResult>();
  }
  int asked = 0;
  Completer<HttpResult> gate;
};

struct InfoPagesTest : ::testing::Test {
  fakes::FakePlatform fakes;
  Gtk::Window window;
  Gtk::Stack stack;
  std::unique_ptr<GtkNavigator> nav;

  void SetUp() override {
    setenv("ZELVOR_APP_HOST", "https://zelvor.example/", 1);
    window.set_default_size(800, 640);
    window.add(stack);
    window.show_all();
    nav = std::make_unique<GtkNavigator>(stack);
    // The no-op deleter makes Platform's pointer non-owning, because nav owns the navigator.
    // TearDown restores the fake navigator before nav.reset, so Platform never points at a
    // destroyed navigator.
    Platform::instance().navigator = std::shared_ptr<Navigator>(nav.get(), [](Navigator*) {});
  }
  void TearDown() override {
    // Hides the error bar that the failed check shows before the registry is cleared.
    ErrorMessageSnackBarController::to()->hide();
    Platform::instance().navigator = fakes.navigator;
    nav.reset();
    ControllerRegistry::instance().clear();
    unsetenv("ZELVOR_APP_HOST");
  }
  template <typename P>
  P* top() {
    // Returns nullptr while the top page is of another type, which lets pumpUntil wait for a page
    // change.
    return dynamic_cast<P*>(nav->topPage());
  }
  void shot(const std::string& name) {
    // Waits for a drawn frame so the screenshot shows the state just checked and not an earlier
    // one.
    gtktest::waitForFrame(window);
    EXPECT_TRUE(gtktest::saveScreenshot(window, name));
  }
};

TEST_F(InfoPagesTest, AppInfoShowsTheFeedAndChecksAgain) {
  auto main = std::make_shared<MainController>();
  main->appDataPath = PathProvider().getAppDataPath();
  ControllerRegistry::instance().put(main);
  auto client = std::make_shared<FeedClient>();
  ControllerRegistry::instance().put(std::make_shared<AppUpdateController>(client));
  nav->replaceAll<AppUpdateRoute>();
  auto* page = top<AppUpdatePage>();
  ASSERT_NE(page, nullptr);
  // Opening the page starts one feed request, and the gate holds it. The expectations below
  // therefore see the page before any answer arrives.
  ASSERT_TRUE(pumpUntil([&] { return client->asked == 1; }, "the feed asked for"));
  EXPECT_EQ(page->appBar()->title(), "App Info");
  EXPECT_EQ(page->valueOf("Package name"), "zelvor-vote");
  EXPECT_EQ(page->valueOf("Installed App Rev"), ZELVOR_VERSION);
  EXPECT_EQ(page->valueOf("App Directory"), getenv("ZELVOR_DATA_DIR"));
  // Until the feed answers there is no available revision, so the tile reads "Unknown" and the
  // check button stays insensitive.
  EXPECT_EQ(page->valueOf("Available App Rev"), "Unknown");
  EXPECT_FALSE(page->checkButton().get_sensitive());  // waiting for the feed

  client->answer(200, "App-Revision: 7.0.1\nApp-Filename: zelvor-vote_7.0.1_amd64.deb\nApp-Dir: /downloads/linux/\n");
  ASSERT_TRUE(pumpUntil([&] { return page->checkButton().get_sensitive(); }, "the feed read"));
  EXPECT_EQ(page->valueOf("Available App Rev"), "7.0.1");
  const std::string url = "https://zelvor.example/downloads/linux/zelvor-vote_7.0.1_amd64.deb";
  EXPECT_EQ(page->valueOf("Available App URL"), url);
  shot("app_update_page");

  // The address is a link that goes to the URL launcher.
  const Glib::ustring link = url;
  // Walks the widget tree depth first, through every Gtk::Container, looking for the label whose
  // visible text is the URL. The lambda is a std::function so that it can call itself.
  Gtk::Label* urlLabel = nullptr;
  std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == url) urlLabel = l;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children()) find(*child);
  };
  find(*page);
  ASSERT_NE(urlLabel, nullptr);
  // The label's markup must wrap the URL in an anchor with that href, which makes it a clickable
  // link and not plain text.
  EXPECT_NE(std::string(urlLabel->get_label()).find("<a href=\"" + url + "\">"), std::string::npos);
  gboolean handled = FALSE;
  // Emits the signal GTK sends when a link is clicked. handled must come back TRUE, which means
  // the page's handler took the link and passed it to the URL launcher.
  g_signal_emit_by_name(urlLabel->gobj(), "activate-link", link.c_str(), &handled);
  EXPECT_TRUE(handled);
  ASSERT_TRUE(pumpUntil([&] { return !fakes.urls->launched.empty(); }, "the link opened"));
  EXPECT_EQ(fakes.urls->launched.back(), url);

  // A hostile feed: neither its version nor its address is shown.
  page->checkButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return client->asked == 2; }, "the second request"));
  // Each value here must be rejected: a revision with quotes and a shell command, a filename that
  // climbs directories, and a directory beginning with '@'. Neither tile may show any of them.
  client->answer(200, "App-Revision: '9.9.9; echo pwned'\nApp-Filename: ../../x.sh\nApp-Dir: '@evil.example/'\n");
  ASSERT_TRUE(pumpUntil([&] { return page->valueOf("Available App Rev") == "Unknown"; }, "the hostile feed read"));
  EXPECT_EQ(page->valueOf("Available App URL"), "Unknown");
  shot("app_update_page_hostile_feed");

  // A failed check says so and keeps what was shown.
  page->checkButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return client->asked == 3; }, "the third request"));
  // Ends the third request with a transport failure. The tile must keep the "Unknown" from the
  // previous answer instead of being cleared or changed.
  client->fail();
  EXPECT_TRUE(pumpUntil(
      [&] {
        const auto& bar = ErrorMessageSnackBarController::to()->visibleBar();
        return bar && bar->message == AppUpdateController::kFeedFailed;
      },
      "the error bar"));
  EXPECT_EQ(page->valueOf("Available App URL"), "Unknown");
}

TEST_F(InfoPagesTest, AboutShowsTheApplicationAndOpensItsEntries) {
  nav->replaceAll<AboutRoute>();
  auto* page = top<AboutPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return !page->versionText().empty(); }, "the version shown"));
  EXPECT_EQ(page->appBar()->title(), "About");
  EXPECT_EQ(page->versionText(), std::string("Version ") + ZELVOR_VERSION);
  // The year is taken from the local clock, so the expectation follows the current year rather
  // than a fixed one.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_NE(page->legalText().find(std::to_string(local.tm_year + 1900)), std::string::npos);
  EXPECT_NE(page->legalText().find(AboutController::authors().front()), std::string::npos);
  // No "{{" placeholder of the legal text may be left unreplaced.
  EXPECT_EQ(page->legalText().find("{{"), std::string::npos);
  std::vector<std::string> names;
  for (auto* entry : page->entries()) names.push_back(gtktest::accessibleName(*entry));
  EXPECT_EQ(names, (std::vector<std::string>{"View Readme", "View Changelog", "View License", "Contributing",
                                             "Code of conduct", "Open source Licenses"}));
  shot("about_page");

  // Assumes the page's entries list the documents first and in the same order, with the licence
  // list as the last entry. Each pass opens one document and pops back to the same About page.
  for (size_t i = 0; i < AboutController::documents().size(); ++i) {
    const AboutDocument& document = AboutController::documents()[i];
    SCOPED_TRACE(document.file);
    EXPECT_TRUE(AboutController::documentText(document).has_value());
    page->entries()[i]->clicked();
    ASSERT_TRUE(pumpUntil([&] { return top<MarkdownView>() != nullptr; }, "the document's page"));
    EXPECT_EQ(top<MarkdownView>()->appBar()->title(), document.label);
    if (i == 0) shot("about_readme");
    nav->pop();
    // Popping must bring back the same AboutPage instance and not a newly built one.
    ASSERT_TRUE(pumpUntil([&] { return top<AboutPage>() == page; }, "back on About"));
  }

  // The licence list: every library of the catalogue, each opening its licence text.
  page->entries().back()->clicked();
  ASSERT_TRUE(pumpUntil([&] { return top<LicenseListPage>() != nullptr; }, "the licence list"));
  auto* list = top<LicenseListPage>();
  ASSERT_TRUE(pumpUntil([&] { return !list->entries().empty(); }, "the entries built"));
  const auto libraries = LicenseCatalog::load();
  // There is one entry per library in the catalogue, in catalogue order, each named by
  // LicenseListPage::entryName.
  ASSERT_EQ(list->entries().size(), libraries.size());
  Gtk::Button* gtk = nullptr;
  for (size_t i = 0; i < libraries.size(); ++i) {
    EXPECT_EQ(gtktest::accessibleName(*list->entries()[i]), LicenseListPage::entryName(libraries[i]));
    // Remembers the GTK entry so it can be clicked once the whole list has been checked.
    if (libraries[i].name == "GTK") gtk = list->entries()[i];
  }
  ASSERT_NE(gtk, nullptr);
  shot("license_list");
  gtk->clicked();
  ASSERT_TRUE(pumpUntil([&] { return top<MarkdownView>() != nullptr; }, "the licence text"));
  EXPECT_EQ(top<MarkdownView>()->appBar()->title(), "GTK");
  shot("license_text");
}

// The licence text stands in a code block that no text can close early.
TEST(LicenseListControllerTest, TheLicenceTextCannotLeaveItsBlock) {
  const LibraryLicense library{"X", "1.0", "MIT"};
  // The text holds runs of three and four backticks, so the fence around it must be five backticks
  // long. No run inside the text can then close it.
  const std::string doc = LicenseListController::licenseDocument(library, "a ``` b\n````\n");
  EXPECT_NE(doc.find("\n`````\na ``` b"), std::string::npos);
  // The document ends with the closing five-backtick fence; the last 6 characters are the fence
  // plus its newline.
  EXPECT_EQ(doc.substr(doc.size() - 6), "`````\n");
  // rfind with position 0 works as a starts-with test: the header line comes first.
  EXPECT_EQ(doc.rfind("**X** 1.0 — MIT", 0), 0u);
}

}  // namespace
}  // namespace zelvor
