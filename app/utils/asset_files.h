// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's own resource files (the assets folder) as the core reads them. The entry
// point sets the bundle's assets folder at start-up; ZELVOR_ASSETS_DIR overrides it (the tests
// point it at the source tree); without either, "assets" in the working folder is used.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvor {

class AssetFiles {
 public:
  static constexpr const char* tag = "AssetFiles";
  // Asset texts are small; a larger file is not read.
  static constexpr size_t kMaxTextBytes = 256 * 1024;

  // The assets folder set by the entry point ("" forgets it).
  static void setFolder(std::string folder);
  // The folder in use: ZELVOR_ASSETS_DIR, else the one set, else "assets".
  static std::string folder();
  // The whole text of an asset, e.g. readText("server_list.txt"); nothing (and a warning) when
  // it is missing, unreadable or larger than kMaxTextBytes.
  static std::optional<std::string> readText(std::string_view relative);
};

}  // namespace zelvor
