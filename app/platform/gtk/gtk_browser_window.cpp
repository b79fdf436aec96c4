// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_browser_window.h"

namespace zelvor {

GtkBrowserWindow::GtkBrowserWindow(const ZelvorWebApi* api, std::string mediaHost)
    : api_(api), mediaHost_(std::move(mediaHost)) {}

GtkBrowserWindow::~GtkBrowserWindow() {
  close();
}

void GtkBrowserWindow::show(const std::string& url) {
  if (!window_) {
    window_ = api_->browser_window_new(mediaHost_.c_str());
    // The module calls back only while window_ lives; freeing it (close() and the destructor)
    // drops the handlers at once, so `this` is never reached after it is gone.
    api_->browser_window_set_handlers(window_, &GtkBrowserWindow::onLoad, &GtkBrowserWindow::onClosed, this,
                                      nullptr);
  }
  api_->browser_window_load(window_, url.c_str());
}

void GtkBrowserWindow::close() {
  if (!window_) return;
  ZelvorBrowserWindow* w = window_;
  window_ = nullptr;
  api_->browser_window_free(w);
}

bool GtkBrowserWindow::isOpen() const {
  return window_ && api_->browser_window_is_open(window_);
}

void GtkBrowserWindow::clearData() {
  // A closed window's data went with it.
  if (window_) api_->browser_window_clear_data(window_, nullptr, nullptr);
}

void GtkBrowserWindow::setClosedHandler(std::function<void()> handler) {
  closedHandler_ = std::move(handler);
}

void GtkBrowserWindow::setLoadHandler(std::function<void(const LoadReport&)> handler) {
  loadHandler_ = std::move(handler);
}

void GtkBrowserWindow::onLoad(ZelvorBrowserLoadEvent event, const char* uri, int code,
                              const char* description, void* self) {
  auto* me = static_cast<GtkBrowserWindow*>(self);
  LoadReport r;
  r.kind = event == ZELVOR_BROWSER_LOAD_STARTED    ? LoadReport::Kind::started
           : event == ZELVOR_BROWSER_LOAD_FINISHED ? LoadReport::Kind::finished
                                                   : LoadReport::Kind::failed;
  r.url = uri ? uri : "";
  r.errorCode = code;
  r.description = description ? description : "";
  // The handler may destroy this object: call a copy and touch nothing afterwards.
  auto handler = me->loadHandler_;
  if (handler) handler(r);
}

void GtkBrowserWindow::onClosed(void* self) {
  auto* me = static_cast<GtkBrowserWindow*>(self);
  // The module's window is gone; a later show() makes a new one.
  me->close();
  auto handler = me->closedHandler_;
  if (handler) handler();
}

}  // namespace zelvor
