// SPDX-License-Identifier: GPL-3.0-or-later
// The web view for untrusted documents (see document_view_* in web_api.h).
#pragma once
#include "web/web_api.h"

namespace zelvor::web {

GtkWidget* documentViewNew();
void documentViewLoad(GtkWidget* view, const char* body, const char* css);
void documentViewSetLinkHandler(GtkWidget* view, ZelvorWebLinkHandler handler, void* data,
                                GDestroyNotify destroy);
int documentViewJavascriptEnabled(GtkWidget* view);
char* documentViewTitle(GtkWidget* view);
int documentViewIsLoading(GtkWidget* view);

}  // namespace zelvor::web
