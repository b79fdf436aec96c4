// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GtkBrowserWindowFactory: makes GtkBrowserWindows. The web module (WebKit) is loaded on the
// first create(), never before, so start-up does not pay for it.
#include <functional>

#include "platform/browser_window.h"
#include "web/web_api.h"

namespace zelvor {

class GtkBrowserWindowFactory : public BrowserWindowFactory {
 public:
  using ApiLoader = std::function<const ZelvorWebApi*()>;
  // loadApi: where the module's table comes from (WebModule::api; tests hand in others).
  explicit GtkBrowserWindowFactory(ApiLoader loadApi = {});

  std::shared_ptr<BrowserWindow> create(const std::string& mediaHost, std::string* error) override;

  static constexpr const char* kUnavailableText =
      "Das Browserfenster kann nicht geöffnet werden: die Web-Komponente fehlt.";

 private:
  ApiLoader loadApi_;
};

}  // namespace zelvor
