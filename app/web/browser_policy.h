// SPDX-License-Identifier: GPL-3.0-or-later
// The browser window's decisions as pure functions: which navigations it follows, which
// permissions it grants and which certificates it accepts beyond the system's CAs.
#pragma once
#include <gio/gio.h>

#include <string>

#include "web/web_api.h"

namespace zelvor::web {

bool navigationAllowed(const char* uri);
bool permissionAllowed(ZelvorBrowserPermission permission, const char* pageUri, const char* mediaHost);
// The host of an address, without the brackets of an IPv6 literal ("" when it has none).
std::string hostOfUri(const char* uri);
bool certificateTrusted(GTlsCertificate* certificate, const char* host, const char* caFile);

}  // namespace zelvor::web
