// SPDX-License-Identifier: GPL-3.0-or-later
#include "listener/uni_link_listener.h"

#include <exception>

#include "objects/storage/instance_lock.h"
#include "objects/storage/uni_link_file.h"
#include "utils/log.h"

namespace zelvor {

UniLinkListener::UniLinkListener(std::optional<std::string> dataFolder)
    : Controller("UniLinkListener"), dataFolder_(std::move(dataFolder)) {}

UniLinkListener::~UniLinkListener() {
  stopWatching();
}

void UniLinkListener::stopWatching() {
  if (!monitor_) return;
  g_signal_handler_disconnect(monitor_, changedHandler_);
  g_file_monitor_cancel(monitor_);
  g_object_unref(monitor_);
  monitor_ = nullptr;
  changedHandler_ = 0;
}

std::optional<std::string> UniLinkListener::_uniLinkWatcherFilePath() const {
  if (!dataFolder_) return std::nullopt;
  const std::string path = UniLinkFile::pathIn(*dataFolder_);
  Log::d(kWatcherTag, "uniLinkWatcherFilePath: " + path);
  return path;
}

void UniLinkListener::initListener() {
  if (initialized_) return;
  initialized_ = true;
  // This build runs on desktops only, where links come through the hand-over file.
  const auto path = _uniLinkWatcherFilePath();
  if (!path) {
    Log::w(kWatcherTag, "initListener(): no data folder; deep links are not received");
    return;
  }
  if (!UniLinkFile::ensureExists(*path)) {
    Log::w(kWatcherTag, "initListener(): no hand-over file; deep links are not received");
    return;
  }
  GFile* file = g_file_new_for_path(path->c_str());
  GError* error = nullptr;
  // With WATCH_MOVES a writer's rename over the file arrives as one RENAMED (or MOVED_IN).
  monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(file);
  if (!monitor_) {
    Log::w(kWatcherTag, std::string("initListener(): cannot watch the hand-over file: ") +
                            (error ? error->message : "unknown error"));
    g_clear_error(&error);
    return;
  }
  changedHandler_ = g_signal_connect(monitor_, "changed", G_CALLBACK(onFileEvent), this);
  // Only now, with the watcher in place, may a launcher take this client for one that takes
  // links over.
  instanceLock_ = InstanceLock::acquire(*dataFolder_);
  _onStartup();
}

void UniLinkListener::_onStartup() {
  if (monitor_) handleDesktopUniLink();
}

void UniLinkListener::onFileEvent(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
  // React to a finished write only: a writer's partial CHANGED events would hand on half a
  // link. A rename over the file (the launcher's way) is complete when it is seen.
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_RENAMED:
      break;
    default:
      return;
  }
  auto* self = static_cast<UniLinkListener*>(data);
  // Called from GIO's C code: nothing may leave by exception.
  try {
    self->handleDesktopUniLink();
  } catch (const std::exception& e) {
    Log::e(kWatcherTag, std::string("handling a deep link failed: ") + e.what());
  } catch (...) {
    Log::e(kWatcherTag, "handling a deep link failed");
  }
}

void UniLinkListener::handleDesktopUniLink() {
  if (!dataFolder_) return;
  const auto taken = UniLinkFile::take(UniLinkFile::pathIn(*dataFolder_));
  if (taken.outcome != UniLinkFile::Outcome::taken) return;
  onChange(UrlParams::fromString(taken.text));
}

UrlParams UniLinkListener::listenerAdd(Callback callback, std::string key) {
  for (auto& entry : callbacks_)
    if (entry.first == key) {
      entry.second = std::move(callback);
      return params;
    }
  callbacks_.emplace_back(std::move(key), std::move(callback));
  return params;
}

void UniLinkListener::onChange(UrlParams p) {
  params = std::move(p);
  // Copies: a callback may register another one, or hand on a newer link, while it runs.
  const UrlParams current = params;
  const auto callbacks = callbacks_;
  for (const auto& [key, callback] : callbacks)
    if (callback) callback(current);
}

}  // namespace zelvor
