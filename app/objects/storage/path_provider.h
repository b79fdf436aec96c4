// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resolves the application data folder. ZELVOR_DATA_DIR wins when set; otherwise, on Linux,
// the hidden folder ".ZelvorClient" in the user's home folder.
#include <optional>
#include <string>

namespace zelvor {

class PathProvider {
 public:
  const std::string tag = "PathProvider";
  std::optional<std::string> appDataPath;

  // The folder (created with its parents), or absent when it cannot be resolved or made;
  // the failure is logged and the stores then use their default folder.
  std::optional<std::string> getAppDataPath();

  // The user's documents folder: the stores' default folder.
  static std::string getApplicationDocumentsPath();
};

}  // namespace zelvor
