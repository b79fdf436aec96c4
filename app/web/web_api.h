/* The C interface of libzelvor_web.so, the only module that links WebKitGTK. The client loads
 * it with dlopen the first time a page needs a web view and gets this table from
 * zelvor_web_api(). Keep it plain C and GTK types only. */
#pragma once
#include <gtk/gtk.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZELVOR_WEB_API_VERSION 1

/* Called with the address of a link the participant clicked. */
typedef void (*ZelvorWebLinkHandler)(const char* uri, void* data);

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
} ZelvorWebApi;

typedef const ZelvorWebApi* (*ZelvorWebApiFunc)(void);
const ZelvorWebApi* zelvor_web_api(void);

#ifdef __cplusplus
}
#endif
