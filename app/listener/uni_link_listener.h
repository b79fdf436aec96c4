// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UniLinkListener: receives deep links and hands each, as UrlParams, to every registered
// callback (the home screen fills its short-code field from it). On the desktop a link arrives
// through the hand-over file "uniLink" in the data folder: the launcher writes it there, this
// listener watches the file (GIO file monitor), takes the link and empties the file. While it
// watches, it holds the data folder's InstanceLock, which tells the launcher that a running
// client takes links over. MainController creates it once at start-up (registered for the
// whole run) and runs initListener.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controller/controller.h"
#include "objects/url_params.h"

namespace zelvor {

class InstanceLock;

class UniLinkListener : public Controller {
 public:
  static constexpr const char* kWatcherTag = "DesktopUniLinkWatcher";
  using Callback = std::function<void(const UrlParams&)>;

  // dataFolder: where the hand-over file lies; absent: no desktop links.
  explicit UniLinkListener(std::optional<std::string> dataFolder);
  ~UniLinkListener() override;
  UniLinkListener(const UniLinkListener&) = delete;
  UniLinkListener& operator=(const UniLinkListener&) = delete;

  // The parameters of the link received last (shortCode "" before the first).
  UrlParams params;

  // Starts watching the hand-over file (creating it empty, mode 0600, when missing) and takes
  // the instance lock; then handles a link already waiting (_onStartup). A missing or unwritable
  // folder only means that no link arrives (logged); a second call does nothing.
  void initListener();
  // Registers callback under key, replacing one registered under the same key (it keeps its
  // place in the order of calls), and returns the current parameters.
  UrlParams listenerAdd(Callback callback, std::string key);
  // params := p; then every callback, in the order of registration.
  void onChange(UrlParams p);
  // Takes the link from the hand-over file (UniLinkFile::take) and hands it on; an empty file,
  // one that is too large or holds control characters, and a failed read hand nothing on.
  void handleDesktopUniLink();
  // The hand-over file's path (absent without a data folder); logs it.
  std::optional<std::string> _uniLinkWatcherFilePath() const;
  // A link that was waiting before the watcher started.
  void _onStartup();

  // True while the file monitor runs.
  bool watching() const { return monitor_ != nullptr; }
  // True while this listener holds the instance lock.
  bool holdsInstanceLock() const { return instanceLock_ != nullptr; }

 private:
  static void onFileEvent(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event,
                          gpointer self);
  void stopWatching();

  std::optional<std::string> dataFolder_;
  std::vector<std::pair<std::string, Callback>> callbacks_;
  GFileMonitor* monitor_ = nullptr;
  gulong changedHandler_ = 0;
  std::unique_ptr<InstanceLock> instanceLock_;
  bool initialized_ = false;
};

}  // namespace zelvor
