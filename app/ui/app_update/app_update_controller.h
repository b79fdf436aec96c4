// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AppUpdateController: the state of "App Info": the installed version, the data folder, and the
// update feed as read last (its version and download address, both only when they can be
// trusted). Nothing is downloaded; the address is shown as a link.
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/app_update.h"
#include "objects/check_for_update.h"
#include "platform/http_client.h"

namespace zelvor {

class AppUpdateController : public Controller {
 public:
  static constexpr const char* kTitle = "App Info";
  static constexpr const char* kUnknown = "Unknown";
  // Shown by the page's message bar when the feed could not be read.
  static constexpr const char* kFeedFailed = "Die Versionsinformationen konnten nicht geladen werden.";

  // client: nullptr for HttpClient::create() (tests give a fake).
  explicit AppUpdateController(std::shared_ptr<HttpClient> client = nullptr);

  std::optional<AppUpdate> appUpdate;
  PackageInfo packageInfo;
  std::string supportDir;
  std::string appDirectory;
  // A feed request is running ("Check for updates" waits).
  bool checking = false;
  // How many feed requests failed (the page shows a message for each).
  int failures = 0;

  Task<void> initController() { co_return; }
  // After the page's first frame: the installed version and the folder, then the feed.
  Task<void> onPostFrameCallback();
  // The folders: the support folder and the data folder as the application uses it.
  void pathTest();
  // Reads the feed again (ignored while a request runs) and tells the page.
  Task<void> getAppRev();
  // "Check for updates": getAppRev as a flow of this controller (it ends with the page).
  void checkForUpdates();
  Task<void> _requestUpdateData();

  // The published version, or "Unknown" while no feed with a readable version was read.
  std::string availableRev() const;
  // The download address on the application host, or "Unknown".
  std::string appUrl() const;

 private:
  std::shared_ptr<HttpClient> client_;
};

}  // namespace zelvor
