// SPDX-License-Identifier: GPL-3.0-or-later
// The table libzelvor_web.so hands to the client.
#include "web/web_api.h"

#include "web/browser_policy.h"
#include "web/document_view.h"
#include "web/web_browser_window.h"

namespace zelvor::web {
namespace {

int navigationAllowedC(const char* uri) {
  return navigationAllowed(uri);
}
int permissionAllowedC(ZelvorBrowserPermission permission, const char* pageUri, const char* mediaHost) {
  return permissionAllowed(permission, pageUri, mediaHost);
}
int certificateTrustedC(GTlsCertificate* certificate, const char* host, const char* caFile) {
  return certificateTrusted(certificate, host, caFile);
}

// Aggregate initialisation is positional, so these entries must keep the field order of
// ZelvorWebApi. A new function goes at the same place in both. The version comes first so that the
// client can compare it with ZELVOR_WEB_API_VERSION.
const ZelvorWebApi kApi = {
    ZELVOR_WEB_API_VERSION,
    documentViewNew,
    documentViewLoad,
    documentViewSetLinkHandler,
    documentViewJavascriptEnabled,
    documentViewTitle,
    documentViewIsLoading,
    browserWindowNew,
    browserWindowSetHandlers,
    browserWindowLoad,
    browserWindowFree,
    browserWindowIsOpen,
    browserWindowClearData,
    navigationAllowedC,
    permissionAllowedC,
    certificateTrustedC,
    browserWindowUri,
    browserWindowRunScript,
    browserWindowCertificateAllowances,
    browserWindowWidget,
    browserWindowCancelledDownloads,
    browserWindowUseMockMediaDevices,
};

}  // namespace
}  // namespace zelvor::web

// extern "C" keeps the name unmangled, so a dlsym lookup of zelvor_web_api finds it as a
// ZelvorWebApiFunc. It returns the address of the static table, not a copy.
extern "C" __attribute__((visibility("default"))) const ZelvorWebApi* zelvor_web_api(void) {
  return &zelvor::web::kApi;
}
