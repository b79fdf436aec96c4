// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WebModule: loads libzelvor_web.so (the only part that links WebKitGTK) from the folder of
// libzelvor_client.so the first time a web view is needed, so start-up never pays for WebKit.
#include "web/web_api.h"

namespace zelvor {

struct WebModule {
  // The module's table, loading it on first use; nullptr (logged) when it cannot be loaded.
  static const ZelvorWebApi* api();
  static bool isLoaded();
};

}  // namespace zelvor
