// SPDX-License-Identifier: GPL-3.0-or-later
// The browser window for identity checks: its decisions as tables, and the real window
// (WebKit, through the web module) against a local HTTPS server whose certificate comes from a
// test CA trusted through ZELVOR_CA_FILE.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_test_support.h"
#include "platform/gtk/gtk_browser_window.h"
#include "platform/gtk/gtk_browser_window_factory.h"
#include "platform/gtk/web_module.h"
#include "sandbox_ca.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using Kind = BrowserWindow::LoadReport::Kind;

// Two independent CAs: the first one's server certificate (localhost, 127.0.0.1, ::1) is the
// peer's; the second one trusts nothing the peer shows.
struct TestCertificates {
  // Each directory gets its own CA from SandboxCa::ensure, but TestSite serves only the
  // certificate and key from peer, so the CA in other has signed nothing the site shows and stands
  // in for a wrong trust anchor.
  fs::path peer, other;
  TestCertificates() {
    // Kept under HOME, the folder the download test later scans for saved files; the tests treat
    // HOME as a temporary folder of their own.
    const fs::path root = fs::path(getenv("HOME")) / "browser-certs";
    peer = root / "peer";
    other = root / "other";
    fs::create_directories(peer);
    fs::create_directories(other);
    // A failed ensure is only recorded here, and construction goes on, so a missing certificate
    // surfaces later as a server that did not start or a load that fails.
    EXPECT_TRUE(sandbox::SandboxCa::ensure(peer));
    EXPECT_TRUE(sandbox::SandboxCa::ensure(other));
  }
  // This path is what SetUp puts into ZELVOR_CA_FILE, so windows trust the site through it.
  std::string peerCa() const { return (peer / sandbox::SandboxCa::kCaCert).string(); }
  std::string otherCa() const { return (other / sandbox::SandboxCa::kCaCert).string(); }
  std::string serverCert() const { return (peer / sandbox::SandboxCa::kServerCert).string(); }
  std::string serverKey() const { return (peer / sandbox::SandboxCa::kServerKey).string(); }
};

// A small HTTPS site: plain pages, a cookie, a pop-up and a download.
class TestSite {
 public:
  explicit TestSite(const TestCertificates& certs)
      : server_(certs.serverCert().c_str(), certs.serverKey().c_str()) {
    // Every page carries its result in its title, because the tests read results back by running
    // document.title in the window.
    auto html = [](httplib::Response& res, const std::string& title, const std::string& body = "") {
      res.set_content(
          "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + body + "</body></html>",
          "text/html");
    };
    server_.Get("/page", [html](const httplib::Request&, httplib::Response& res) { html(res, "page"); });
    server_.Get("/set", [html](const httplib::Request&, httplib::Response& res) {
      // Secure means the cookie is only sent back over HTTPS, which is all this site speaks.
      res.set_header("Set-Cookie", "visit=1; Path=/; Secure");
      html(res, "set");
    });
    server_.Get("/show", [html](const httplib::Request& req, httplib::Response& res) {
      // Without a Cookie header, get_header_value gives an empty string, so a cleared window reads
      // "cookie=" and one holding the cookie reads "cookie=visit=1".
      html(res, "cookie=" + req.get_header_value("Cookie"));
    });
    server_.Get("/popup", [html](const httplib::Request&, httplib::Response& res) {
      // The script opens a new browsing context; APopUpOpensInTheSameWindow expects
      // /page?from=popup to load in the existing window instead.
      html(res, "popup", "<script>window.open('/page?from=popup', '_blank');</script>");
    });
    server_.Get("/geo", [html](const httplib::Request&, httplib::Response& res) {
      // The page title moves from "asking" to "granted" or "refused " plus the Geolocation error
      // code, which answered() detects.
      html(res, "asking",
           "<script>navigator.geolocation.getCurrentPosition(() => { document.title = 'granted'; },"
           " (e) => { document.title = 'refused ' + e.code; });</script>");
    });
    server_.Get("/camera", [html](const httplib::Request&, httplib::Response& res) {
      // A refusal puts the DOMException name into the title, such as "refused NotAllowedError".
      html(res, "asking",
           "<script>navigator.mediaDevices.getUserMedia({video: true, audio: true}).then("
           "() => { document.title = 'granted'; }, (e) => { document.title = 'refused ' + e.name; "
           "});</script>");
    });
    server_.Get("/save", [html](const httplib::Request&, httplib::Response& res) {
      html(res, "save", "<a id=\"save\" href=\"/page\" download=\"zettel.html\">Speichern</a>");
    });
    server_.Get("/download", [](const httplib::Request&, httplib::Response& res) {
      // attachment forces a download response; the name contains "zettel" so the home-folder scan
      // can spot it if it were saved.
      res.set_header("Content-Disposition", "attachment; filename=\"zettel.bin\"");
      res.set_content(std::string(64, 'x'), "application/octet-stream");
    });
    // httplib returns the chosen port, or -1 when binding fails; started() treats anything not
    // above zero as not started.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), so it runs on its own thread while the test thread
    // drives the GTK main loop.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~TestSite() {
    // stop() must come before join(), or the join would wait forever on the blocking listen.
    server_.stop();
    thread_.join();
  }
  bool started() const { return port_ > 0; }
  // The host parameter lets a test reach the same server as localhost, which matters where
  // permission checks compare host names.
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

// Returns an owned reference, or null after recording a test failure; the caller unrefs it.
GTlsCertificate* loadCertificate(const std::string& path) {
  GError* error = nullptr;
  GTlsCertificate* c = g_tls_certificate_new_from_file(path.c_str(), &error);
  if (error) ADD_FAILURE() << error->message;
  g_clear_error(&error);
  return c;
}

// Runs first: nothing before it may have loaded the web module.
TEST(BrowserWindowFactoryTest, A_TheWebModuleIsLoadedOnlyWhenAWindowIsMade) {
  // Built as at start-up, which must not yet load the module; only create() does.
  GtkBrowserWindowFactory factory;  // what the client installs at start-up
  EXPECT_FALSE(WebModule::isLoaded());
  std::string error;
  auto window = factory.create("ident.example.org", &error);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(WebModule::isLoaded());
  EXPECT_FALSE(window->isOpen());  // made, not shown
}

TEST(BrowserWindowFactoryTest, WithoutTheModuleThereIsNoWindowButAReason) {
  // The loader given here returns no API, standing in for a module that could not be loaded.
  GtkBrowserWindowFactory factory([]() -> const ZelvorWebApi* { return nullptr; });
  std::string error;
  EXPECT_EQ(factory.create("", &error), nullptr);
  EXPECT_EQ(error, "Das Browserfenster kann nicht geöffnet werden: die Web-Komponente fehlt.");
  // A null error pointer is accepted; the failure is then only the null result.
  EXPECT_EQ(factory.create("", nullptr), nullptr);
}

// --- The decisions, as tables -------------------------------------------------------------

struct BrowserPolicyTest : ::testing::Test {
  // Fetched when the fixture is built; SetUp stops each test at once if the module gives no API.
  const ZelvorWebApi* api = WebModule::api();
  void SetUp() override { ASSERT_NE(api, nullptr); }
};

TEST_F(BrowserPolicyTest, OnlyHttpsAndLocalHttpAreFollowed) {
  const struct {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"https://keys.example.org/login?x=1", true},
      {"HTTPS://Keys.Example.org/", true},
      {"https://[2001:db8::1]:8443/", true},
      {"http://localhost:8080/status", true},
      {"http://LOCALHOST/", true},
      {"http://127.0.0.1:4443/", true},
      {"http://[::1]:4443/", true},
      {"http://keys.example.org/", false},
      {"http://127.0.0.2/", false},
      {"http://localhost.example.org/", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<p>x</p>", false},
      {"javascript:alert(1)", false},
      {"zelvor://deep/link", false},
      {"ftp://localhost/", false},
      {"blob:https://keys.example.org/1234", false},
      {"https://", false},
      {"", false},
      {nullptr, false},
  };
  // The C API answers with an int, hence the comparison with zero.
  for (const auto& c : cases)
    EXPECT_EQ(api->browser_navigation_allowed(c.uri) != 0, c.allowed) << (c.uri ? c.uri : "(null)");
}

// Only camera and microphone are ever granted, and only to an HTTPS page whose host equals the
// media host regardless of case, with any port; subdomains, suffixed look-alikes and an empty or
// null media host are refused.
TEST_F(BrowserPolicyTest, CameraAndMicrophoneOnlyForTheMediaHostsSecurePages) {
  const auto camera = ZELVOR_BROWSER_PERMISSION_CAMERA;
  const auto mic = ZELVOR_BROWSER_PERMISSION_MICROPHONE;
  const struct {
    ZelvorBrowserPermission permission;
    const char* page;
    const char* mediaHost;
    bool allowed;
  } cases[] = {
      {camera, "https://ident.example.org/video", "ident.example.org", true},
      {mic, "https://ident.example.org:8443/video", "ident.example.org", true},
      {camera, "https://IDENT.example.org/", "ident.example.org", true},
      {camera, "http://ident.example.org/video", "ident.example.org", false},
      {camera, "https://other.example.org/video", "ident.example.org", false},
      {camera, "https://ident.example.org.evil.test/", "ident.example.org", false},
      {mic, "https://sub.ident.example.org/", "ident.example.org", false},
      {camera, "https://ident.example.org/video", "", false},
      {camera, "https://ident.example.org/video", nullptr, false},
      {camera, nullptr, "ident.example.org", false},
      {ZELVOR_BROWSER_PERMISSION_GEOLOCATION, "https://ident.example.org/", "ident.example.org", false},
      {ZELVOR_BROWSER_PERMISSION_NOTIFICATIONS, "https://ident.example.org/", "ident.example.org", false},
      {ZELVOR_BROWSER_PERMISSION_OTHER, "https://ident.example.org/", "ident.example.org", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(api->browser_permission_allowed(c.permission, c.page, c.mediaHost) != 0, c.allowed)
        << c.permission << " " << (c.page ? c.page : "(null)") << " "
        << (c.mediaHost ? c.mediaHost : "(null)");
}

// Trust needs both a chain to a CA in the given file and the host being one the certificate names;
// the keys.example.org case fails on the name alone, the other-CA case on the chain alone.
TEST_F(BrowserPolicyTest, ACertificateIsTrustedOnlyByItsCaForItsHost) {
  TestCertificates certs;
  GTlsCertificate* server = loadCertificate(certs.serverCert());
  ASSERT_NE(server, nullptr);
  const std::string missing = (certs.peer / "none.pem").string();
  const struct {
    const char* host;
    std::string caFile;
    bool trusted;
  } cases[] = {
      {"localhost", certs.peerCa(), true},
      {"127.0.0.1", certs.peerCa(), true},
      {"keys.example.org", certs.peerCa(), false},  // a name the certificate does not carry
      {"localhost", certs.otherCa(), false},        // another CA
      {"localhost", missing, false},
      {"localhost", "", false},
      {"", certs.peerCa(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(api->browser_certificate_trusted(server, c.host, c.caFile.c_str()) != 0, c.trusted)
        << c.host << " " << c.caFile;
  // A null CA path is checked apart, since the table stores paths as std::string and cannot hold
  // null.
  EXPECT_FALSE(api->browser_certificate_trusted(server, "localhost", nullptr));
  // Releases the reference loadCertificate returned.
  g_object_unref(server);
}

// --- The window against a local HTTPS peer --------------------------------------------------

class BrowserWindowTest : public ::testing::Test {
 protected:
  // One certificate set and one server for the whole suite; each test opens its own windows
  // against them.
  static void SetUpTestSuite() {
    certs_ = new TestCertificates;
    site_ = new TestSite(*certs_);
  }
  static void TearDownTestSuite() {
    delete site_;
    delete certs_;
  }
  void SetUp() override {
    ASSERT_TRUE(site_->started());
    // Reset for every test, so a test that changes or removes the CA file affects only itself.
    setenv("ZELVOR_CA_FILE", certs_->peerCa().c_str(), 1);
    // The load hook stays off unless a test sets this variable itself.
    unsetenv("ZELVOR_BROWSER_TEST_SCRIPT");
  }
  void TearDown() override {
    unsetenv("ZELVOR_CA_FILE");
    unsetenv("ZELVOR_BROWSER_TEST_SCRIPT");
    // Dropping the records releases the windows; their destruction then happens in idle callbacks
    // that the pump below lets run.
    windows_.clear();
    // Closed windows are hidden at once and destroyed from an idle: let them go before the
    // next test counts windows.
    gtktest::pumpUntil([] { return browserToplevels(true).empty(); }, "the browser windows destroyed");
  }

  // Collects what a window reports: load reports in arrival order and a count of closed reports.
  struct Window {
    std::shared_ptr<GtkBrowserWindow> window;
    std::vector<BrowserWindow::LoadReport> reports;
    int closedReports = 0;
  };

  // A window that records its reports.
  Window& open(const std::string& mediaHost = "") {
    std::string error;
    // The factory hands out the abstract BrowserWindow; the cast gives access to moduleWindow()
    // for the module's test hooks.
    auto made = std::dynamic_pointer_cast<GtkBrowserWindow>(factory_.create(mediaHost, &error));
    EXPECT_NE(made, nullptr) << error;
    // Kept behind unique_ptr so a Window keeps its address when windows_ grows; the handlers below
    // hold a raw pointer to it.
    windows_.push_back(std::make_unique<Window>());
    Window* w = windows_.back().get();
    w->window = made;
    made->setLoadHandler([w](const BrowserWindow::LoadReport& r) { w->reports.push_back(r); });
    made->setClosedHandler([w] { ++w->closedReports; });
    return *w;
  }

  // Returns the first matching report or null; the pointer is invalidated once reports is cleared
  // or grows.
  static const BrowserWindow::LoadReport* find(const Window& w, Kind kind, const std::string& url) {
    for (const auto& r : w.reports)
      if (r.kind == kind && r.url == url) return &r;
    return nullptr;
  }
  static bool ended(const Window& w, const std::string& url) {
    return find(w, Kind::finished, url) || find(w, Kind::failed, url);
  }
  // Shows url and waits until its load finished or failed (the reports start afresh).
  static void showAndWait(Window& w, const std::string& url) {
    // Cleared first, so reports left from an earlier load of the same URL cannot end the wait
    // early.
    w.reports.clear();
    w.window->show(url);
    gtktest::pumpUntil([&] { return ended(w, url); }, "the load of " + url + " ended");
  }

  // result lives on this stack frame; the callback writes into it through data, and pumpUntil does
  // not return before the callback has run, so the frame outlives every use.
  static std::string runScript(ZelvorBrowserWindow* handle, const std::string& script) {
    struct Result {
      bool done = false;
      std::string text;
    } result;
    WebModule::api()->browser_window_run_script(
        handle, script.c_str(),
        [](const char* text, const char* error, void* data) {
          auto* r = static_cast<Result*>(data);
          // With no text, the result reads "error: " plus the module's error message, or "error: "
          // alone if that is null too.
          r->text = text ? text : std::string("error: ") + (error ? error : "");
          r->done = true;
        },
        &result);
    gtktest::pumpUntil([&] { return result.done; }, "the result of " + script);
    return result.text;
  }
  static std::string title(const Window& w) { return runScript(w.window->moduleWindow(), "document.title"); }
  // The page has answered (its title is no longer the question, nor empty while it loads or while
  // a busy web process has not answered the script yet).
  static bool answered(const Window& w) {
    const std::string t = title(w);
    // rfind with start position 0 is a prefix test: "refused 1" and "granted" count, "asking" and
    // an empty title do not.
    return t.rfind("granted", 0) == 0 || t.rfind("refused", 0) == 0;
  }

  // The browser windows shown (and with hidden, also those closed but not yet destroyed).
  static std::vector<GtkWindow*> browserToplevels(bool hidden = false) {
    // Browser windows are recognised by their title "Identitätsprüfung"; other toplevels are
    // ignored.
    std::vector<GtkWindow*> found;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      GtkWindow* w = GTK_WINDOW(l->data);
      // With hidden set, windows already hidden by a close but not yet destroyed are included,
      // which TearDown needs to wait for their end.
      if (g_strcmp0(gtk_window_get_title(w), "Identitätsprüfung") == 0 &&
          (hidden || gtk_widget_get_visible(GTK_WIDGET(w))))
        found.push_back(w);
    }
    // Frees only the list; the windows stay owned by GTK.
    g_list_free(all);
    return found;
  }

  static TestCertificates* certs_;
  static TestSite* site_;
  GtkBrowserWindowFactory factory_;
  std::vector<std::unique_ptr<Window>> windows_;
};

// Set in SetUpTestSuite and deleted in TearDownTestSuite.
TestCertificates* BrowserWindowTest::certs_ = nullptr;
TestSite* BrowserWindowTest::site_ = nullptr;

TEST_F(BrowserWindowTest, APeerTrustedByTheCaFileLoads) {
  Window& w = open();
  const std::string url = site_->url("/page");
  showAndWait(w, url);
  ASSERT_NE(find(w, Kind::finished, url), nullptr);
  EXPECT_EQ(find(w, Kind::failed, url), nullptr);
  EXPECT_NE(find(w, Kind::started, url), nullptr);
  EXPECT_EQ(title(w), "page");
  // One load of one trusted host is expected to count exactly one certificate accepted through the
  // CA file.
  EXPECT_EQ(WebModule::api()->browser_window_certificate_allowances(w.window->moduleWindow()), 1);
  EXPECT_TRUE(w.window->isOpen());

  // A window of its own: titled for the participant, not tied to the client's window.
  auto shown = browserToplevels();
  ASSERT_EQ(shown.size(), 1u);
  // Not transient for any client window, and opened at a default size of 900 by 700.
  EXPECT_EQ(gtk_window_get_transient_for(shown[0]), nullptr);
  int width = 0, height = 0;
  gtk_window_get_default_size(shown[0], &width, &height);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 700);
}

TEST_F(BrowserWindowTest, APeerNotTrustedByTheCaFileFails) {
  const struct {
    const char* what;
    std::optional<std::string> caFile;
  } cases[] = {
      {"another CA", certs_->otherCa()},
      {"no CA file", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Changed before open, so the window made next is created under the chosen setting; each case
    // gets a fresh window.
    if (c.caFile)
      setenv("ZELVOR_CA_FILE", c.caFile->c_str(), 1);
    else
      unsetenv("ZELVOR_CA_FILE");
    Window& w = open();
    const std::string url = site_->url("/page");
    showAndWait(w, url);
    const auto* failed = find(w, Kind::failed, url);
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(failed->errorCode, 0);
    EXPECT_FALSE(failed->description.empty());
    EXPECT_EQ(find(w, Kind::finished, url), nullptr);
    // No certificate was accepted in either case, so the count stays at zero.
    EXPECT_EQ(WebModule::api()->browser_window_certificate_allowances(w.window->moduleWindow()), 0);
  }
}

TEST_F(BrowserWindowTest, CookiesAreForgottenByClearingAndByANewWindow) {
  Window& w = open();
  showAndWait(w, site_->url("/set"));
  showAndWait(w, site_->url("/show"));
  // The Secure cookie came back on an HTTPS request to the same host within this window.
  ASSERT_EQ(title(w), "cookie=visit=1");  // the window keeps what the page set

  // clearData removes the cookie even though the window stays open.
  w.window->clearData();
  // Loads wait for the clear, so the next page is asked for without the cookie.
  showAndWait(w, site_->url("/show"));
  EXPECT_EQ(title(w), "cookie=");

  showAndWait(w, site_->url("/set"));
  Window& second = open();
  showAndWait(second, site_->url("/show"));
  EXPECT_EQ(title(second), "cookie=");
}

TEST_F(BrowserWindowTest, ClosingByTheClientReportsNothing) {
  Window& w = open();
  showAndWait(w, site_->url("/page"));
  ASSERT_EQ(browserToplevels().size(), 1u);
  GtkWidget* widget = WebModule::api()->browser_window_widget(w.window->moduleWindow());
  ASSERT_NE(widget, nullptr);
  // The weak pointer turns widget to null when GTK destroys it, which ends the wait below.
  g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  w.window->close();
  // A second close must be harmless, and neither close may call the closed handler.
  w.window->close();
  EXPECT_FALSE(w.window->isOpen());
  gtktest::pumpUntil([&] { return widget == nullptr; }, "the window destroyed");
  EXPECT_EQ(w.closedReports, 0);
}

TEST_F(BrowserWindowTest, ClosingByTheParticipantIsReportedOnce) {
  Window& w = open();
  showAndWait(w, site_->url("/page"));
  auto shown = browserToplevels();
  ASSERT_EQ(shown.size(), 1u);
  GtkWidget* widget = GTK_WIDGET(shown[0]);
  g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  // What the window manager's close button sends; twice, as an impatient participant would.
  gtk_window_close(shown[0]);
  gtk_window_close(shown[0]);
  // Two close requests must still yield exactly one closed report.
  gtktest::pumpUntil([&] { return widget == nullptr; }, "the window destroyed");
  EXPECT_EQ(w.closedReports, 1);
  EXPECT_FALSE(w.window->isOpen());

  // Shown again, it is a new window with nothing of the old one.
  showAndWait(w, site_->url("/page"));
  EXPECT_TRUE(w.window->isOpen());
  EXPECT_EQ(browserToplevels().size(), 1u);
  EXPECT_EQ(w.closedReports, 1);
}

TEST_F(BrowserWindowTest, AHandlerMayDestroyItsWindow) {
  // The usual reaction to a report: forget the window, from inside the report.
  {
    std::shared_ptr<BrowserWindow> window = factory_.create("", nullptr);
    ASSERT_NE(window, nullptr);
    bool finished = false;
    window->setLoadHandler([&](const BrowserWindow::LoadReport& r) {
      if (r.kind != Kind::finished) return;
      finished = true;
      // Drops the last reference from inside the load report, so the window must survive being
      // released while its own handler runs.
      window.reset();
    });
    window->show(site_->url("/page"));
    gtktest::pumpUntil([&] { return finished; }, "the finished report");
    EXPECT_EQ(window, nullptr);
  }
  {
    std::shared_ptr<BrowserWindow> window = factory_.create("", nullptr);
    ASSERT_NE(window, nullptr);
    int closed = 0;
    window->setClosedHandler([&] {
      ++closed;
      window.reset();
    });
    window->show(site_->url("/page"));
    // show() works asynchronously; the window is only closed once it is visible.
    gtktest::pumpUntil([&] { return browserToplevels().size() == 1; }, "the window shown");
    gtk_window_close(browserToplevels()[0]);
    // The closed handler drops the last reference as well; the wait ends when it has done so.
    gtktest::pumpUntil([&] { return window == nullptr; }, "the closed report");
    EXPECT_EQ(closed, 1);
  }
  // Both windows go without harm (TearDown waits for that).
}

TEST_F(BrowserWindowTest, APopUpOpensInTheSameWindow) {
  Window& w = open();
  const std::string target = site_->url("/page?from=popup");
  w.window->show(site_->url("/popup"));
  // The wait ends on the pop-up's own URL, and only one browser window may exist afterwards.
  gtktest::pumpUntil([&] { return ended(w, target); }, "the pop-up's page");
  EXPECT_NE(find(w, Kind::finished, target), nullptr);
  EXPECT_EQ(browserToplevels().size(), 1u);
}

TEST_F(BrowserWindowTest, AnAddressThatIsNotHttpsIsRefused) {
  Window& w = open();
  showAndWait(w, site_->url("/page"));
  for (const char* uri : {"data:text/html,<title>data</title>", "file:///etc/hostname",
                          "javascript:document.title='js'", "http://keys.example.org/"}) {
    SCOPED_TRACE(uri);
    // Each refused address still ends in a failed report carrying a fixed description, while the
    // page loaded before stays shown.
    showAndWait(w, uri);
    const auto* failed = find(w, Kind::failed, uri);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->description, "Diese Adresse kann im Browserfenster nicht geöffnet werden.");
    EXPECT_EQ(title(w), "page");  // still the page before
  }
}

TEST_F(BrowserWindowTest, ADownloadIsRefused) {
  Window& w = open();
  showAndWait(w, site_->url("/page"));
  const std::string url = site_->url("/download");
  // An attachment response ends as failed, never as finished.
  showAndWait(w, url);
  EXPECT_NE(find(w, Kind::failed, url), nullptr);
  EXPECT_EQ(find(w, Kind::finished, url), nullptr);

  // A link that asks for a download starts one at once: it is stopped.
  showAndWait(w, site_->url("/save"));
  runScript(w.window->moduleWindow(), "document.getElementById('save').click(); true");
  // The module counts downloads it cancelled; a count above zero shows the click's download was
  // stopped.
  gtktest::pumpUntil(
      [&] { return WebModule::api()->browser_window_cancelled_downloads(w.window->moduleWindow()) > 0; },
      "the download stopped");

  // Nothing was saved anywhere under the (temporary) home folder.
  for (const auto& entry : fs::recursive_directory_iterator(getenv("HOME")))
    EXPECT_EQ(entry.path().filename().string().find("zettel"), std::string::npos) << entry.path();
}

TEST_F(BrowserWindowTest, APermissionRequestIsRefused) {
  Window& w = open("127.0.0.1");  // even on the media host: only camera and microphone
  showAndWait(w, site_->url("/geo"));
  gtktest::pumpUntil([&] { return answered(w); }, "the page's answer");
  EXPECT_EQ(title(w), "refused 1");  // PERMISSION_DENIED, not an unavailable position
}

TEST_F(BrowserWindowTest, CameraAndMicrophoneOnlyForTheMediaHost) {
  const struct {
    const char* mediaHost;
    const char* pageHost;
    const char* answer;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", "granted"},
      {"localhost", "localhost", "granted"},
      {"127.0.0.1", "localhost", "refused NotAllowedError"},
      {"keys.example.org", "127.0.0.1", "refused NotAllowedError"},
      {"", "127.0.0.1", "refused NotAllowedError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mediaHost) + " / " + c.pageHost);
    Window& w = open(c.mediaHost);
    // The mock devices can only be installed once the module's window exists, so a first load
    // comes before them.
    showAndWait(w, site_->url("/page", c.pageHost));  // makes the module's window
    WebModule::api()->browser_window_use_mock_media_devices(w.window->moduleWindow());
    showAndWait(w, site_->url("/camera", c.pageHost));
    gtktest::pumpUntil([&] { return answered(w); }, "the page's answer");
    EXPECT_EQ(title(w), c.answer);
    // Closed so that only the next case's window is left shown.
    w.window->close();
  }
}

TEST_F(BrowserWindowTest, TheTestHookRunsAfterEveryLoad) {
  const fs::path script = fs::path(getenv("HOME")) / "hook.js";
  {
    std::ofstream out(script);
    // The hook puts the path into the title, so each load's hook run can be told apart.
    out << "document.title = 'hooked ' + location.pathname;";
  }
  Window& plain = open();
  showAndWait(plain, site_->url("/page"));
  // This window was opened before the variable was set, so no hook ran on its page.
  EXPECT_EQ(title(plain), "page");  // off unless asked for

  setenv("ZELVOR_BROWSER_TEST_SCRIPT", script.c_str(), 1);
  Window& w = open();
  for (const char* path : {"/page", "/show"}) {
    showAndWait(w, site_->url(path));
    // The hook may run after the load has already been reported as ended, so the title is polled
    // until it shows this path.
    gtktest::pumpUntil([&] { return title(w) == std::string("hooked ") + path; },
                       std::string("the hook on ") + path);
  }
}

}  // namespace
}  // namespace zelvor
