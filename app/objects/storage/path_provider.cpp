// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/path_provider.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {

namespace {

// Returns an empty string when neither $HOME nor GLib gives a name.
std::string homeFolder() {
  // $HOME first: GLib caches the home folder at its first use.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const char* home = g_get_home_dir();
  return home ? home : "";
}

}  // namespace

std::optional<std::string> PathProvider::getAppDataPath() {
  // Cleared first, so a failed call leaves appDataPath absent rather than holding a previous
  // folder.
  appDataPath.reset();
  std::string folder;
  // An empty ZELVOR_DATA_DIR counts as unset. A non-empty one is used as given, without the
  // absolute-path check applied to the home folder.
  if (const char* env = std::getenv("ZELVOR_DATA_DIR"); env && *env) {
    folder = env;
  } else {
    const std::string home = homeFolder();
    if (home.empty() || !fs::path(home).is_absolute()) {
      Log::e(tag, "initController error: no home folder");
    } else {
      // The hidden folder directly in the home folder, whatever the home path holds.
      folder = (fs::path(home) / ".ZelvorClient").string();
    }
  }
  if (!folder.empty()) {
    std::error_code ec;
    // The error_code form does not throw, and a folder that already exists is no error.
    fs::create_directories(folder, ec);
    // The extra check catches a file (not a folder) of that name.
    if (ec || !fs::is_directory(folder)) {
      Log::e(tag, "initController error: cannot create " + folder + ": " +
                      (ec ? ec.message() : std::string("not a folder")));
    } else {
      appDataPath = folder;
    }
  }
  Log::d(tag, "initController() -> appDataPath: " + appDataPath.value_or("null"));
  return appDataPath;
}

std::string PathProvider::getApplicationDocumentsPath() {
  // The GLib documents folder comes first. Otherwise the result is home + "/Documents", or just
  // "Documents" when the home folder is empty.
  if (const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); docs && *docs) return docs;
  return (fs::path(homeFolder()) / "Documents").string();
}

}  // namespace zelvor
