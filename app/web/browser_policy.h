// The browser window's decisions as pure functions: which navigations it follows, which
// permissions it grants and which certificates it accepts beyond the system's CAs.
#pragma once
#include <gio/gio.h>

#include "web/web_api.h"

namespace zelvor::web {

bool navigationAllowed(const char* uri);
bool permissionAllowed(ZelvorBrowserPermission permission, const char* pageUri, const char* mediaHost);
bool certificateTrusted(GTlsCertificate* certificate, const char* host, const char* caFile);

}  // namespace zelvor::web
