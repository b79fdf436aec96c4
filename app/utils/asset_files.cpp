// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/asset_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {
// A function-local static, so the value exists on first use whatever the order of static
// initialisation.
std::string& setFolderValue() {
  static std::string value;
  return value;
}
}  // namespace

void AssetFiles::setFolder(std::string folder) {
  setFolderValue() = std::move(folder);
}

std::string AssetFiles::folder() {
  // The variable is read on every call, so it overrides a folder set earlier. An empty variable
  // counts as unset.
  if (const char* env = std::getenv("ZELVOR_ASSETS_DIR"); env && *env) return env;
  if (!setFolderValue().empty()) return setFolderValue();
  return "assets";
}

std::optional<std::string> AssetFiles::readText(std::string_view relative) {
  const fs::path path = fs::path(folder()) / fs::path(std::string(relative));
  std::error_code ec;
  // A missing file fails the size query. is_regular_file then rejects folders and other non-files.
  const auto size = fs::file_size(path, ec);
  if (ec || !fs::is_regular_file(path, ec)) {
    Log::w(tag, "readText: asset not found: " + path.string());
    return std::nullopt;
  }
  if (size > kMaxTextBytes) {
    Log::w(tag, "readText: asset too large: " + path.string());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::w(tag, "readText: asset not readable: " + path.string());
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This checks again after reading, in case the file grew after its size was checked.
  if (text.size() > kMaxTextBytes) return std::nullopt;
  return text;
}

}  // namespace zelvor
