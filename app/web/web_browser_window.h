// SPDX-License-Identifier: GPL-3.0-or-later
// The browser window of libzelvor_web.so (see ZelvorBrowserWindow in web_api.h).
#pragma once
#include "web/web_api.h"

namespace zelvor::web {

// Builds the window hidden, with its own ephemeral web context. A null mediaHost is stored as an
// empty host.
ZelvorBrowserWindow* browserWindowNew(const char* mediaHost);
void browserWindowSetHandlers(ZelvorBrowserWindow* w, ZelvorBrowserLoadHandler load,
                              ZelvorBrowserClosedHandler closed, void* data, GDestroyNotify destroy);
void browserWindowLoad(ZelvorBrowserWindow* w, const char* uri);
// Ignores null. Closes without a closed report, runs destroy on the handler data, then drops the
// creator's reference. The struct lasts until pending callbacks and operations release theirs.
void browserWindowFree(ZelvorBrowserWindow* w);
int browserWindowIsOpen(ZelvorBrowserWindow* w);
// On a closed window, done runs at once. Otherwise, loads requested meanwhile wait until the last
// clear finishes.
void browserWindowClearData(ZelvorBrowserWindow* w, ZelvorBrowserDoneHandler done, void* data);
char* browserWindowUri(ZelvorBrowserWindow* w);
void browserWindowRunScript(ZelvorBrowserWindow* w, const char* script, ZelvorBrowserScriptHandler handler,
                            void* data);
int browserWindowCertificateAllowances(ZelvorBrowserWindow* w);
GtkWidget* browserWindowWidget(ZelvorBrowserWindow* w);
int browserWindowCancelledDownloads(ZelvorBrowserWindow* w);
void browserWindowUseMockMediaDevices(ZelvorBrowserWindow* w);

}  // namespace zelvor::web
