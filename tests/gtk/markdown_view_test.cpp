// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/markdown_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "controller/controller_registry.h"
#include "fake_platform.h"
#include "gtk_test_support.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/gtk/web_module.h"

namespace zelvor {
namespace {

// Reads the process's memory map. The result is true only once the WebKitGTK library has been
// mapped into this process.
bool webkitMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream s;
  s << maps.rdbuf();
  return s.str().find("libwebkit2gtk") != std::string::npos;
}

// Counts every connection made to a loopback port.
struct ConnectionCounter {
  // Listens on a free TCP port chosen by the system. The incoming handler counts each connection
  // and returns false, so the connection is not claimed as handled.
  Glib::RefPtr<Gio::SocketService> service = Gio::SocketService::create();
  std::atomic<int> connections{0};
  int port = 0;
  ConnectionCounter() {
    port = service->add_any_inet_port();
    service->signal_incoming().connect(
        [this](const Glib::RefPtr<Gio::SocketConnection>&, const Glib::RefPtr<Glib::Object>&) {
          ++connections;
          return false;
        });
    service->start();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

struct MarkdownViewTest : ::testing::Test {
  fakes::FakePlatform fakes;  // the link must reach the UrlLauncher service
  Gtk::Window window;
  Gtk::Stack stack;
  std::unique_ptr<GtkNavigator> nav;

  void SetUp() override {
    window.set_default_size(800, 600);
    window.add(stack);
    window.show_all();
    nav = std::make_unique<GtkNavigator>(stack);
  }
  void TearDown() override {
    nav.reset();
    ControllerRegistry::instance().clear();
  }
  MarkdownView* open(const std::string& markdown) {
    // Makes the markdown page the only route, with "Beschreibung" as its title.
    nav->replaceAll<MarkdownViewRoute>(MarkdownViewArgs{"Beschreibung", markdown});
    auto* page = dynamic_cast<MarkdownView*>(nav->topPage());
    // Waits for loading and a drawn frame only when the page actually has a web view. Without one,
    // the page is returned at once.
    if (page && page->webView()) {
      const ZelvorWebApi* api = WebModule::api();
      gtktest::pumpUntil([&] { return !api->document_view_is_loading(page->webView()); },
                         "the document loaded");
      gtktest::waitForFrame(*page, "the document drawn");
    }
    return page;
  }
  std::string title(MarkdownView* page) {
    // The title string is allocated by the call, so it is copied into a std::string before g_free.
    char* t = WebModule::api()->document_view_title(page->webView());
    std::string s = t;
    g_free(t);
    return s;
  }
};

// Runs in a process of its own (see tests/CMakeLists.txt): nothing before it may have used a web view.
TEST_F(MarkdownViewTest, WebModuleIsLoadedOnlyWhenAViewIsMade) {
  // Both checks must fail before any view exists. This holds only in a fresh process, which is why
  // the test runs alone.
  EXPECT_FALSE(WebModule::isLoaded());
  EXPECT_FALSE(webkitMapped());
  MarkdownView* page = open("# Titel\n\nText");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->webView(), nullptr);
  EXPECT_TRUE(WebModule::isLoaded());
  EXPECT_TRUE(webkitMapped());
  EXPECT_EQ(page->appBar()->title(), "Beschreibung");
}

TEST_F(MarkdownViewTest, ScriptsDoNotRun) {
  MarkdownView* page = open(
      "<title>still</title>\n\nText <img src=\"data:,\" onerror=\"document.title='handler'\">\n\n"
      "<script>document.title='script'</script>\n");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->webView(), nullptr);
  // JavaScript is off, so neither the onerror handler nor the script may change the title. The
  // title stays "still", the one the document itself sets.
  EXPECT_FALSE(WebModule::api()->document_view_javascript_enabled(page->webView()));
  // Loading starts asynchronously (is_loading may still be false right after the load call):
  // wait for the document's own title before judging it.
  gtktest::pumpUntil([&] { return !title(page).empty(); }, "the document's title");
  EXPECT_EQ(title(page), "still");
}

TEST_F(MarkdownViewTest, NothingIsLoadedFromOutside) {
  // Every resource the document names (image, stylesheet, iframe, meta refresh) points at this
  // counting server, so any request would raise the count.
  ConnectionCounter server;
  MarkdownView* page = open("![bild](" + server.url("/a.png") + ")\n\n<link rel=\"stylesheet\" href=\"" +
                            server.url("/s.css") + "\">\n<iframe src=\"" + server.url("/f") +
                            "\"></iframe>\n<meta http-equiv=\"refresh\" content=\"0;url=" + server.url("/r") +
                            "\">\n\n<title>doc</title>\n");
  ASSERT_NE(page, nullptr);
  // Loaded, drawn and titled: whatever the document asked for has been asked by now.
  gtktest::waitForFrame(*page, "the document drawn");
  EXPECT_TRUE(gtktest::pumpUntil([&] { return !title(page).empty(); }, "the document's title"));
  EXPECT_EQ(server.connections.load(), 0);
  EXPECT_EQ(title(page), "doc");  // the refresh did not navigate away either
  EXPECT_TRUE(fakes.urls->launched.empty());
}

TEST_F(MarkdownViewTest, AClickedLinkOpensInTheSystemBrowser) {
  MarkdownView* page = open("<title>doc</title>\n\n[Info Info Info](https://example.org/info)\n");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->webView(), nullptr);
  GtkWidget* view = page->webView();
  GtkAllocation a;
  gtk_widget_get_allocation(view, &a);
  // A click on the link (the first line: body margin 10 px top, 16 px left), delivered to the
  // view as the X server would deliver it.
  GdkWindow* win = gtk_widget_get_window(view);
  // 16 px left margin plus 8, and 10 px top margin plus 8, puts the click inside the first line of
  // text, where the link is.
  int x = 24, y = 18;
  // A view without its own GdkWindow draws into its parent's window. The click must then be
  // shifted by the view's allocation.
  if (!gtk_widget_get_has_window(view)) {
    x += a.x;
    y += a.y;
  }
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  auto send = [&](GdkEventType type) {
    GdkEvent* e = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      // The window is referenced here because gdk_event_free releases the reference the event
      // holds.
      e->motion.window = GDK_WINDOW(g_object_ref(win));
      e->motion.x = x;
      e->motion.y = y;
      e->motion.time = GDK_CURRENT_TIME;
    } else {
      e->button.window = GDK_WINDOW(g_object_ref(win));
      e->button.x = x;
      e->button.y = y;
      e->button.button = 1;
      e->button.time = GDK_CURRENT_TIME;
    }
    // Gives the synthetic events the default seat's pointer device, as real pointer events carry
    // one.
    gdk_event_set_device(e, pointer);
    gtk_main_do_event(e);
    gdk_event_free(e);
    gtktest::pump();
  };
  // Motion comes first so the pointer is over the link when the press and release arrive.
  send(GDK_MOTION_NOTIFY);
  send(GDK_BUTTON_PRESS);
  send(GDK_BUTTON_RELEASE);
  ASSERT_TRUE(
      gtktest::pumpUntil([&] { return !fakes.urls->launched.empty(); }, "the link handed to the browser"));
  EXPECT_EQ(fakes.urls->launched.front(), "https://example.org/info");
  gtktest::waitForFrame(*page, "the view after the click");
  // The click goes to the launcher only; the view's own document and title stay as they were.
  EXPECT_EQ(title(page), "doc");  // the view itself stayed on the document
}

TEST(MarkdownViewLinks, OnlyWebAndMailAddressesLeave) {
  fakes::FakePlatform fakes;
  // Only the mailto and https addresses may reach the launcher, in call order. The file and
  // javascript links are dropped.
  MarkdownView::openLink("file:///etc/passwd");
  MarkdownView::openLink("javascript:alert(1)");
  MarkdownView::openLink("mailto:info@example.org");
  MarkdownView::openLink("https://example.org/");
  gtktest::pump();
  EXPECT_EQ(fakes.urls->launched,
            (std::vector<std::string>{"mailto:info@example.org", "https://example.org/"}));
}

}  // namespace
}  // namespace zelvor
