// SPDX-License-Identifier: GPL-3.0-or-later
// The web view for untrusted documents. Server-supplied Markdown may carry raw HTML, so the
// view runs no JavaScript, loads nothing from outside the document (a Content-Security-Policy
// allows only inline styles and data: images), never navigates away from the document, and
// hands a clicked link to the client, which opens it in the system browser.
#include "web/document_view.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace zelvor::web {
namespace {

struct LinkHandler {
  ZelvorWebLinkHandler handler = nullptr;
  void* data = nullptr;
  GDestroyNotify destroy = nullptr;
};

constexpr const char* kHandlerKey = "zelvor-link-handler";

void freeHandler(gpointer p) {
  auto* h = static_cast<LinkHandler*>(p);
  if (h->destroy) h->destroy(h->data);
  delete h;
}

bool isInlineUri(const char* uri) {
  return uri && (g_str_has_prefix(uri, "about:") || g_str_has_prefix(uri, "data:"));
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Nothing to download or to show that the view cannot show itself.
    if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isInlineUri(uri)) return FALSE;
  // Only a link the participant clicked leaves the view, and only to the client's handler;
  // anything else (a refresh tag, a form, a frame) goes nowhere.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    auto* h = static_cast<LinkHandler*>(g_object_get_data(G_OBJECT(view), kHandlerKey));
    if (h && h->handler && uri) h->handler(uri, h->data);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

WebKitWebContext* sharedContext() {
  // Ephemeral: no cookies, caches or storage on disk.
  static WebKitWebContext* context = [] {
    WebKitWebContext* c = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return c;
  }();
  return context;
}

}  // namespace

GtkWidget* documentViewNew() {
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "enable-javascript", FALSE, "enable-javascript-markup", FALSE,
               "javascript-can-open-windows-automatically", FALSE, "enable-html5-local-storage", FALSE,
               "enable-html5-database", FALSE, "enable-webgl", FALSE, "enable-webaudio", FALSE,
               "enable-media", FALSE, "enable-developer-extras", FALSE, "enable-page-cache", FALSE,
               "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
               "enable-dns-prefetching", FALSE, nullptr);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(), "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  return view;
}

namespace {
std::string escapeForStyle(const char* css) {
  std::string s = css ? css : "";
  // A style sheet must not be able to end its own element.
  for (size_t p; (p = s.find("</")) != std::string::npos;) s.replace(p, 2, "<\\/");
  return s;
}

}  // namespace

void documentViewLoad(GtkWidget* view, const char* body, const char* css) {
  std::string doc =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; img-src data:; font-src data:; form-action 'none'; base-uri 'none'\">"
      "<style>";
  doc += escapeForStyle(css);
  doc += "</style></head><body>";
  doc += body ? body : "";
  doc += "</body></html>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), doc.c_str(), "about:blank");
}

void documentViewSetLinkHandler(GtkWidget* view, ZelvorWebLinkHandler handler, void* data,
                                GDestroyNotify destroy) {
  auto* h = new LinkHandler{handler, data, destroy};
  g_object_set_data_full(G_OBJECT(view), kHandlerKey, h, freeHandler);
}

int documentViewJavascriptEnabled(GtkWidget* view) {
  WebKitSettings* s = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  return webkit_settings_get_enable_javascript(s) || webkit_settings_get_enable_javascript_markup(s);
}

char* documentViewTitle(GtkWidget* view) {
  const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  return g_strdup(t ? t : "");
}

int documentViewIsLoading(GtkWidget* view) {
  return webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view));
}

}  // namespace zelvor::web
