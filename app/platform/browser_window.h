// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A separate top-level browser window, as the core sees it: the identity check of a server's
// key service shows its login and registration pages in one. The GTK client makes them with
// WebKit (libzelvor_web.so, loaded on first use); tests use a fake.
//
// What every implementation guarantees: the window keeps its website data (cookies, storage,
// cache) to itself and in memory only, so clearData() and closing forget the session; only
// http(s) addresses are followed (http only for localhost); pop-ups open in the same window;
// downloads are refused; permission requests are refused, except camera and microphone for
// https pages of the media host given at creation.
#include <functional>
#include <memory>
#include <string>

namespace zelvor {

class BrowserWindow {
 public:
  struct LoadReport {
    enum class Kind { started, finished, failed };
    Kind kind = Kind::started;
    std::string url;
    int errorCode = 0;        // failed only
    std::string description;  // failed only
  };

  virtual ~BrowserWindow() = default;

  // Shows the window (raised) with the address; one it does not follow (not http(s)) gives a
  // failed load report.
  virtual void show(const std::string& url) = 0;
  // Closes the window without a closed report. Idempotent.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Forgets every cookie, storage and cache entry of the window; an address shown right after
  // is loaded without them.
  virtual void clearData() = 0;
  // Called once when the participant closed the window (never for close()).
  virtual void setClosedHandler(std::function<void()> handler) = 0;
  // Load reports of the pages shown.
  virtual void setLoadHandler(std::function<void(const LoadReport&)> handler) = 0;
};

class BrowserWindowFactory {
 public:
  virtual ~BrowserWindowFactory() = default;
  // A new window, not shown yet. mediaHost: the host whose https pages may use camera and
  // microphone ("" for none). nullptr when this platform cannot make one now (the web module
  // cannot be loaded); *error then says why in German for the participant.
  virtual std::shared_ptr<BrowserWindow> create(const std::string& mediaHost, std::string* error) = 0;
};

}  // namespace zelvor
