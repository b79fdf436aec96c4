// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app_update/app_update_controller.h"

#include <glib.h>

#include <filesystem>

#include "controller/main_controller.h"
#include "utils/log.h"

namespace zelvor {

AppUpdateController::AppUpdateController(std::shared_ptr<HttpClient> client)
    : Controller("AppUpdateController"), client_(std::move(client)) {}

Task<void> AppUpdateController::onPostFrameCallback() {
  // The installed version and the folders are set and shown before the feed request starts, so
  // they do not wait for the network.
  packageInfo = PackageInfo::current();
  pathTest();
  updateMe();
  Task<void> read = getAppRev();
  co_await std::move(read);
}

void AppUpdateController::pathTest() {
  const char* data = g_get_user_data_dir();
  // The support folder is the user data directory joined with the package name, or empty when GLib
  // reports none.
  supportDir = data && *data ? (std::filesystem::path(data) / PackageInfo::current().packageName).string() : "";
  // The folder the stores really use, as the application resolved it at start, shown whole (a
  // home path may hold a ".").
  const auto main = MainController::to();
  // Without a known data folder appDirectory keeps its previous value and only an error is logged.
  if (main && main->appDataPath)
    appDirectory = *main->appDataPath;
  else
    Log::e(tag, "pathTest error: the data folder is not known");
}

Task<void> AppUpdateController::getAppRev() {
  // A call while a read runs returns at once; checking is cleared only after the read, which
  // enables the page's button again.
  if (checking) co_return;
  checking = true;
  updateMe();
  Task<void> read = _requestUpdateData();
  co_await std::move(read);
  checking = false;
  updateMe();
}

void AppUpdateController::checkForUpdates() { spawnOwned(getAppRev()); }

Task<void> AppUpdateController::_requestUpdateData() {
  Task<std::optional<AppUpdate>> fetch = CheckForUpdate::fetch(tag, client_);
  // Success replaces the feed; a failure only increments failures, which the page compares with
  // the count it has already shown.
  auto feed = co_await std::move(fetch);
  // A failed read keeps what an earlier one showed.
  if (feed)
    appUpdate = std::move(feed);
  else
    ++failures;
}

std::string AppUpdateController::availableRev() const {
  // A missing feed, or a revision that readRevision rejects, gives "Unknown".
  if (!appUpdate || !CheckForUpdate::readRevision(appUpdate->appRevision)) return kUnknown;
  return appUpdate->appRevision;
}

std::string AppUpdateController::appUrl() const { return CheckForUpdate::appUrl(appUpdate); }

}  // namespace zelvor
