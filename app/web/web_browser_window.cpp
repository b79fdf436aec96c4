// SPDX-License-Identifier: GPL-3.0-or-later
// The browser window for identity checks. Each window has its own ephemeral web context, so
// its cookies, storage, caches and certificate allowances are its own and die with it.
//
// Lifetime: the handle is reference counted. Every callback into the client and every
// asynchronous operation holds a reference, so a client that frees the handle from inside a
// callback (the usual reaction to "closed") leaves nothing dangling. Closing disconnects
// every signal of the window from the handle at once and destroys the GtkWindow from an idle
// source, never from inside one of WebKit's own signal emissions.
#include "web/web_browser_window.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <set>
#include <string>

#include "web/browser_policy.h"

struct ZelvorBrowserWindow {
  int refs = 1;
  GtkWidget* window = nullptr;  // nullptr once closed
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;  // own reference
  std::string mediaHost;

  ZelvorBrowserLoadHandler load = nullptr;
  ZelvorBrowserClosedHandler closed = nullptr;
  void* data = nullptr;
  GDestroyNotify destroy = nullptr;

  int clearing = 0;        // data clears in progress; loads wait for them
  std::string pendingUri;  // the address to show once they are over
  bool failed = false;     // the current load has been reported failed (or was replaced)
  std::set<std::string> allowedHosts;
  int allowances = 0;
  int cancelledDownloads = 0;
};

namespace zelvor::web {
namespace {

constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 700;

ZelvorBrowserWindow* acquire(ZelvorBrowserWindow* w) {
  ++w->refs;
  return w;
}

void release(ZelvorBrowserWindow* w) {
  if (--w->refs > 0) return;
  if (w->context) {
    g_signal_handlers_disconnect_by_data(w->context, w);
    g_object_unref(w->context);
  }
  delete w;
}

void dropHandlers(ZelvorBrowserWindow* w) {
  GDestroyNotify destroy = w->destroy;
  void* data = w->data;
  w->load = nullptr;
  w->closed = nullptr;
  w->data = nullptr;
  w->destroy = nullptr;
  if (destroy) destroy(data);
}

gboolean destroyWindow(gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

void closeWindow(ZelvorBrowserWindow* w) {
  if (!w->window) return;
  GtkWidget* window = w->window;
  WebKitWebView* view = w->view;
  w->window = nullptr;
  w->view = nullptr;
  w->pendingUri.clear();
  g_signal_handlers_disconnect_by_data(view, w);
  g_signal_handlers_disconnect_by_data(window, w);
  g_signal_handlers_disconnect_by_data(w->context, w);
  // Until the idle destroys it, a late close request (a second click) changes nothing.
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_true), nullptr);
  webkit_web_view_stop_loading(view);
  gtk_widget_hide(window);
  // Keeps the window object until the idle destroys it, in case GTK lets go of it earlier.
  g_idle_add(destroyWindow, g_object_ref(window));
}

void report(ZelvorBrowserWindow* w, ZelvorBrowserLoadEvent event, const char* uri, int code,
            const char* description) {
  if (!w->load) return;
  acquire(w);
  w->load(event, uri ? uri : "", code, description, w->data);
  release(w);
}

void runTestHook(WebKitWebView* view) {
  const char* path = getenv("ZELVOR_BROWSER_TEST_SCRIPT");
  if (!path || !*path) return;
  gchar* script = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path, &script, &length, nullptr)) return;
  webkit_web_view_evaluate_javascript(view, script, static_cast<gssize>(length), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  g_free(script);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, ZelvorBrowserWindow* w) {
  acquire(w);  // the report's handler may free the handle
  if (event == WEBKIT_LOAD_STARTED) {
    w->failed = false;
    report(w, ZELVOR_BROWSER_LOAD_STARTED, webkit_web_view_get_uri(view), 0, nullptr);
  } else if (event == WEBKIT_LOAD_FINISHED && !w->failed) {  // not after a failure or a replacement
    report(w, ZELVOR_BROWSER_LOAD_FINISHED, webkit_web_view_get_uri(view), 0, nullptr);
    if (w->view == view) runTestHook(view);
  }
  release(w);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                      ZelvorBrowserWindow* w) {
  w->failed = true;
  // A load replaced by another one (a new address, a reload) is no failure of the page.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
  report(w, ZELVOR_BROWSER_LOAD_FAILED, uri, error ? error->code : 0, error ? error->message : "");
  return FALSE;
}

struct Retry {
  ZelvorBrowserWindow* window;
  std::string uri;
};

gboolean retryLoad(gpointer p) {
  auto* retry = static_cast<Retry*>(p);
  if (retry->window->view) webkit_web_view_load_uri(retry->window->view, retry->uri.c_str());
  release(retry->window);
  delete retry;
  return G_SOURCE_REMOVE;
}

gboolean onTlsErrors(WebKitWebView*, const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                     ZelvorBrowserWindow* w) {
  // WebKit trusts only the system's CAs; a local server (the sandbox) is trusted through the
  // same CA file as the client's own connections, for the very host its certificate names.
  const std::string host = hostOfUri(uri);
  const char* caFile = getenv("ZELVOR_CA_FILE");
  if (host.empty() || w->allowedHosts.count(host) || !certificateTrusted(certificate, host.c_str(), caFile))
    return FALSE;  // WebKit then reports the load as failed
  webkit_web_context_allow_tls_certificate_for_host(w->context, certificate, host.c_str());
  w->allowedHosts.insert(host);
  ++w->allowances;
  w->failed = true;  // this load ends here; the retry reports for itself
  g_idle_add(retryLoad, new Retry{acquire(w), uri});
  return TRUE;
}

const char* requestUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

bool followable(const char* uri) {
  // The empty document of a frame is harmless; everything else must be http(s).
  return navigationAllowed(uri) || g_strcmp0(uri, "about:blank") == 0 || g_strcmp0(uri, "about:srcdoc") == 0;
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        ZelvorBrowserWindow*) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show would become a download: refused.
    if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = requestUri(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // One window only: a pop-up's page opens in this one.
    if (navigationAllowed(uri)) webkit_web_view_load_uri(view, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (followable(uri))
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, ZelvorBrowserWindow*) {
  const char* uri = requestUri(action);
  if (navigationAllowed(uri)) webkit_web_view_load_uri(view, uri);
  return nullptr;
}

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, ZelvorBrowserWindow* w) {
  bool allowed = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    const char* page = webkit_web_view_get_uri(view);
    const char* host = w->mediaHost.c_str();
    allowed = (audio || video) &&
              (!audio || permissionAllowed(ZELVOR_BROWSER_PERMISSION_MICROPHONE, page, host)) &&
              (!video || permissionAllowed(ZELVOR_BROWSER_PERMISSION_CAMERA, page, host));
  }
  if (allowed)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, ZelvorBrowserWindow* w) {
  webkit_download_cancel(download);
  ++w->cancelledDownloads;
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, ZelvorBrowserWindow* w) {
  if (!w->window) return TRUE;
  acquire(w);
  closeWindow(w);
  if (w->closed) w->closed(w->data);
  release(w);
  return TRUE;  // closeWindow destroys it
}

void onWindowDestroyed(GtkWidget*, ZelvorBrowserWindow* w) {
  // Destroyed by someone else (the process going down): forget it without a report.
  w->window = nullptr;
  w->view = nullptr;
}

WebKitSettings* windowSettings() {
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "enable-javascript", TRUE, "javascript-can-open-windows-automatically", TRUE,
               "enable-media-stream", TRUE, "enable-developer-extras", FALSE,
               "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
               "enable-back-forward-navigation-gestures", FALSE, nullptr);
  return settings;
}

}  // namespace

ZelvorBrowserWindow* browserWindowNew(const char* mediaHost) {
  auto* w = new ZelvorBrowserWindow;
  w->mediaHost = mediaHost ? mediaHost : "";
  w->context = webkit_web_context_new_ephemeral();
  webkit_website_data_manager_set_tls_errors_policy(webkit_web_context_get_website_data_manager(w->context),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  WebKitSettings* settings = windowSettings();
  w->view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", w->context, "settings", settings, nullptr));
  g_object_unref(settings);
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), "Identitätsprüfung");
  gtk_window_set_default_size(GTK_WINDOW(w->window), kDefaultWidth, kDefaultHeight);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

  g_signal_connect(w->view, "load-changed", G_CALLBACK(onLoadChanged), w);
  g_signal_connect(w->view, "load-failed", G_CALLBACK(onLoadFailed), w);
  g_signal_connect(w->view, "load-failed-with-tls-errors", G_CALLBACK(onTlsErrors), w);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(onDecidePolicy), w);
  g_signal_connect(w->view, "create", G_CALLBACK(onCreate), w);
  g_signal_connect(w->view, "permission-request", G_CALLBACK(onPermissionRequest), w);
  g_signal_connect(w->context, "download-started", G_CALLBACK(onDownloadStarted), w);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(onDeleteEvent), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(onWindowDestroyed), w);
  return w;
}

void browserWindowSetHandlers(ZelvorBrowserWindow* w, ZelvorBrowserLoadHandler load,
                              ZelvorBrowserClosedHandler closed, void* data, GDestroyNotify destroy) {
  dropHandlers(w);
  w->load = load;
  w->closed = closed;
  w->data = data;
  w->destroy = destroy;
}

namespace {
struct Refusal {
  ZelvorBrowserWindow* window;
  std::string uri;
};

gboolean reportRefusal(gpointer p) {
  auto* refusal = static_cast<Refusal*>(p);
  if (refusal->window->window)
    report(refusal->window, ZELVOR_BROWSER_LOAD_FAILED, refusal->uri.c_str(),
           WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI,
           "Diese Adresse kann im Browserfenster nicht geöffnet werden.");
  release(refusal->window);
  delete refusal;
  return G_SOURCE_REMOVE;
}
}  // namespace

void browserWindowLoad(ZelvorBrowserWindow* w, const char* uri) {
  if (!w->window || !uri) return;
  gtk_widget_show_all(w->window);
  gtk_window_present(GTK_WINDOW(w->window));
  if (!followable(uri)) {
    // WebKit would drop it without a word; the client learns of it like of any failed load
    // (later, as every report comes).
    g_idle_add(reportRefusal, new Refusal{acquire(w), uri});
    return;
  }
  if (w->clearing > 0)
    w->pendingUri = uri;  // shown once the old data is gone
  else
    webkit_web_view_load_uri(w->view, uri);
}

void browserWindowFree(ZelvorBrowserWindow* w) {
  if (!w) return;
  closeWindow(w);
  dropHandlers(w);
  release(w);
}

int browserWindowIsOpen(ZelvorBrowserWindow* w) {
  return w->window != nullptr;
}

namespace {
struct ClearOp {
  ZelvorBrowserWindow* window;
  ZelvorBrowserDoneHandler done;
  void* data;
};

void onCleared(GObject* manager, GAsyncResult* result, gpointer p) {
  auto* op = static_cast<ClearOp*>(p);
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
  ZelvorBrowserWindow* w = op->window;
  if (--w->clearing == 0 && w->view && !w->pendingUri.empty()) {
    const std::string uri = std::move(w->pendingUri);
    w->pendingUri.clear();
    webkit_web_view_load_uri(w->view, uri.c_str());
  }
  if (op->done) op->done(op->data);
  release(w);
  delete op;
}
}  // namespace

void browserWindowClearData(ZelvorBrowserWindow* w, ZelvorBrowserDoneHandler done, void* data) {
  if (!w->window) {
    // Closed: its context has nothing any page can reach any more.
    if (done) done(data);
    return;
  }
  ++w->clearing;
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(w->context);
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, onCleared,
                                    new ClearOp{acquire(w), done, data});
}

char* browserWindowUri(ZelvorBrowserWindow* w) {
  if (!w->view) return nullptr;
  return g_strdup(webkit_web_view_get_uri(w->view));
}

namespace {
struct ScriptOp {
  ZelvorBrowserScriptHandler handler;
  void* data;
};

void onScriptDone(GObject* view, GAsyncResult* result, gpointer p) {
  auto* op = static_cast<ScriptOp*>(p);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    char* text = jsc_value_to_string(value);
    if (op->handler) op->handler(text, nullptr, op->data);
    g_free(text);
    g_object_unref(value);
  } else if (op->handler) {
    op->handler(nullptr, error ? error->message : "failed", op->data);
  }
  g_clear_error(&error);
  delete op;
}
}  // namespace

void browserWindowRunScript(ZelvorBrowserWindow* w, const char* script, ZelvorBrowserScriptHandler handler,
                            void* data) {
  if (!w->view) {
    if (handler) handler(nullptr, "the window is closed", data);
    return;
  }
  webkit_web_view_evaluate_javascript(w->view, script, -1, nullptr, nullptr, nullptr, onScriptDone,
                                      new ScriptOp{handler, data});
}

int browserWindowCertificateAllowances(ZelvorBrowserWindow* w) {
  return w->allowances;
}

GtkWidget* browserWindowWidget(ZelvorBrowserWindow* w) {
  return w->window;
}

int browserWindowCancelledDownloads(ZelvorBrowserWindow* w) {
  return w->cancelledDownloads;
}

void browserWindowUseMockMediaDevices(ZelvorBrowserWindow* w) {
  if (w->view)
    g_object_set(webkit_web_view_get_settings(w->view), "enable-mock-capture-devices", TRUE, nullptr);
}

}  // namespace zelvor::web
