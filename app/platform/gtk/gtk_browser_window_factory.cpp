// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_browser_window_factory.h"

#include "platform/gtk/gtk_browser_window.h"
#include "platform/gtk/web_module.h"

namespace zelvor {

GtkBrowserWindowFactory::GtkBrowserWindowFactory(ApiLoader loadApi)
    : loadApi_(loadApi ? std::move(loadApi) : ApiLoader(&WebModule::api)) {}

std::shared_ptr<BrowserWindow> GtkBrowserWindowFactory::create(const std::string& mediaHost,
                                                               std::string* error) {
  // The loader runs on every create(). A null table writes kUnavailableText (only when the caller
  // gave error) and returns nullptr.
  const ZelvorWebApi* api = loadApi_();
  if (!api) {
    if (error) *error = kUnavailableText;
    return nullptr;
  }
  return std::make_shared<GtkBrowserWindow>(api, mediaHost);
}

}  // namespace zelvor
