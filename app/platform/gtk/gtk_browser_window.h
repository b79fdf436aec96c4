// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GtkBrowserWindow: the core's BrowserWindow on top of the web module's browser window. The
// module's window is made when the first address is shown and again after it was closed,
// each time with fresh website data.
#include <functional>
#include <string>

#include "platform/browser_window.h"
#include "web/web_api.h"

namespace zelvor {

class GtkBrowserWindow : public BrowserWindow {
 public:
  GtkBrowserWindow(const ZelvorWebApi* api, std::string mediaHost);
  ~GtkBrowserWindow() override;  // closes the window without a closed report
  GtkBrowserWindow(const GtkBrowserWindow&) = delete;
  GtkBrowserWindow& operator=(const GtkBrowserWindow&) = delete;

  void show(const std::string& url) override;
  void close() override;
  bool isOpen() const override;
  void clearData() override;
  void setClosedHandler(std::function<void()> handler) override;
  void setLoadHandler(std::function<void(const LoadReport&)> handler) override;

  // The module's window while it is open (tests look into it); nullptr otherwise.
  ZelvorBrowserWindow* moduleWindow() const { return window_; }

 private:
  static void onLoad(ZelvorBrowserLoadEvent event, const char* uri, int code, const char* description,
                     void* self);
  static void onClosed(void* self);

  const ZelvorWebApi* api_;
  std::string mediaHost_;
  ZelvorBrowserWindow* window_ = nullptr;
  std::function<void()> closedHandler_;
  std::function<void(const LoadReport&)> loadHandler_;
};

}  // namespace zelvor
