// SPDX-License-Identifier: GPL-3.0-or-later
/* The C interface of libzelvor_web.so, the only module that links WebKitGTK. The client loads
 * it with dlopen the first time a page needs a web view or a browser window and gets this table
 * from zelvor_web_api(). Keep it plain C and GTK types only. */
#pragma once
#include <gtk/gtk.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZELVOR_WEB_API_VERSION 2

/* Called with the address of a link the participant clicked. */
typedef void (*ZelvorWebLinkHandler)(const char* uri, void* data);

/* A top-level browser window for the identity check of a key service (title
 * "Identitätsprüfung"). Its website data (cookies, storage, caches, TLS allowances) belongs to
 * it alone and lives in memory only: clearing or closing the window forgets it. JavaScript
 * runs; only http(s) addresses are followed (http only for localhost, 127.0.0.1 and [::1]);
 * pop-ups open in the same window; downloads are refused; permission requests are refused,
 * except camera and microphone for https pages whose host is the media host.
 *
 * Certificates: WebKit trusts only the system's CAs. When ZELVOR_CA_FILE (PEM) names a file
 * whose certificates verify the server's chain for the host of the address, the window
 * accepts that certificate for that host and loads the address again; otherwise the load
 * fails.
 *
 * Test hook, off unless asked for: when the environment variable ZELVOR_BROWSER_TEST_SCRIPT
 * names a readable file, its JavaScript runs in the page after every finished load (an
 * end-to-end test fills a page's form with it; accessibility does not reach WebKit's page
 * content under Xvfb).
 *
 * A handle stays valid until browser_window_free, also after the window has gone. Callbacks
 * run on the UI thread; a callback may free the handle. */
typedef struct ZelvorBrowserWindow ZelvorBrowserWindow;

typedef enum {
  ZELVOR_BROWSER_LOAD_STARTED,
  ZELVOR_BROWSER_LOAD_FINISHED,
  ZELVOR_BROWSER_LOAD_FAILED
} ZelvorBrowserLoadEvent;

/* uri: the page's address; error_code and description only for ZELVOR_BROWSER_LOAD_FAILED
 * (0 and NULL otherwise). A load replaced by another one is not reported as failed. */
typedef void (*ZelvorBrowserLoadHandler)(ZelvorBrowserLoadEvent event, const char* uri, int error_code,
                                         const char* description, void* data);
/* The participant closed the window (never called for browser_window_close/free). */
typedef void (*ZelvorBrowserClosedHandler)(void* data);
/* Result of a script as text (NULL with error set when it failed). */
typedef void (*ZelvorBrowserScriptHandler)(const char* result, const char* error, void* data);
/* An operation is done. */
typedef void (*ZelvorBrowserDoneHandler)(void* data);

/* Kinds of permission a page can ask for. */
typedef enum {
  ZELVOR_BROWSER_PERMISSION_CAMERA,
  ZELVOR_BROWSER_PERMISSION_MICROPHONE,
  ZELVOR_BROWSER_PERMISSION_GEOLOCATION,
  ZELVOR_BROWSER_PERMISSION_NOTIFICATIONS,
  ZELVOR_BROWSER_PERMISSION_OTHER
} ZelvorBrowserPermission;

typedef struct {
  int version;
  /* A view for untrusted HTML (e.g. server-supplied Markdown): JavaScript off, nothing loaded
   * from outside the document, no navigation away from it; a clicked link goes to the handler. */
  GtkWidget* (*document_view_new)(void);
  /* Shows body (HTML) with css in the view's style sheet. */
  void (*document_view_load)(GtkWidget* view, const char* body, const char* css);
  void (*document_view_set_link_handler)(GtkWidget* view, ZelvorWebLinkHandler handler, void* data,
                                         GDestroyNotify destroy);
  /* Diagnostics, used by tests: */
  int (*document_view_javascript_enabled)(GtkWidget* view);
  char* (*document_view_title)(GtkWidget* view); /* g_free the result */
  int (*document_view_is_loading)(GtkWidget* view);

  /* --- browser window (version 2) --- */
  /* A new window, not shown yet. media_host: host whose https pages may use camera and
   * microphone (NULL or "" for none). */
  ZelvorBrowserWindow* (*browser_window_new)(const char* media_host);
  /* Replaces the handlers; destroy(data) runs when they are replaced or the handle is freed. */
  void (*browser_window_set_handlers)(ZelvorBrowserWindow* window, ZelvorBrowserLoadHandler load,
                                      ZelvorBrowserClosedHandler closed, void* data, GDestroyNotify destroy);
  /* Shows the window, raised, with the address (after a clear in progress has finished). An
   * address the window does not follow is reported as a failed load. */
  void (*browser_window_load)(ZelvorBrowserWindow* window, const char* uri);
  /* Closes the window without a closed report and frees the handle (its handlers' data too). */
  void (*browser_window_free)(ZelvorBrowserWindow* window);
  /* True until the window was closed (by the participant or by browser_window_free). */
  int (*browser_window_is_open)(ZelvorBrowserWindow* window);
  /* Forgets every cookie, storage and cache entry; done (may be NULL) runs when that is over. */
  void (*browser_window_clear_data)(ZelvorBrowserWindow* window, ZelvorBrowserDoneHandler done, void* data);

  /* Decisions the window takes, pure functions (for tests and for the client's own checks): */
  /* True when the window follows a navigation to uri. */
  int (*browser_navigation_allowed)(const char* uri);
  /* True when a page at page_uri may have the permission, given the window's media host. */
  int (*browser_permission_allowed)(ZelvorBrowserPermission permission, const char* page_uri,
                                    const char* media_host);
  /* True when the certificate's chain verifies against the certificates in ca_file (PEM) with
   * host as the server's identity. False without a CA file. */
  int (*browser_certificate_trusted)(GTlsCertificate* certificate, const char* host, const char* ca_file);

  /* Diagnostics, used by tests: */
  char* (*browser_window_uri)(ZelvorBrowserWindow* window); /* g_free the result; NULL when closed */
  /* Runs script in the page; handler gets its result as text. */
  void (*browser_window_run_script)(ZelvorBrowserWindow* window, const char* script,
                                    ZelvorBrowserScriptHandler handler, void* data);
  /* How many certificates the window has accepted through ZELVOR_CA_FILE. */
  int (*browser_window_certificate_allowances)(ZelvorBrowserWindow* window);
  /* The top-level GtkWindow (NULL once closed). */
  GtkWidget* (*browser_window_widget)(ZelvorBrowserWindow* window);
  /* How many downloads the window has stopped after they had started. */
  int (*browser_window_cancelled_downloads)(ZelvorBrowserWindow* window);
  /* Gives the window's pages a pretend camera and microphone (there are none under Xvfb). */
  void (*browser_window_use_mock_media_devices)(ZelvorBrowserWindow* window);
} ZelvorWebApi;

typedef const ZelvorWebApi* (*ZelvorWebApiFunc)(void);
const ZelvorWebApi* zelvor_web_api(void);

#ifdef __cplusplus
}
#endif
