// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open and save dialogs of the core controllers, answered by the paths given on the
// command line (export FILE, import FILE).
#include <optional>
#include <string>

#include "platform/file_chooser.h"

namespace zelvor::cli {

class PathFileChooser : public FileChooser {
 public:
  // The file an open dialog "chooses" and the path a save dialog "chooses".
  std::optional<std::string> openPath;
  std::optional<std::string> savePath;

  Task<std::optional<std::string>> openTextFile() override;
  Task<std::optional<std::string>> saveFile(std::string folder, std::string suggestedName) override;
  std::string documentsFolder() const override;

  // The file's first kMaxOpenBytes + 1 bytes, as the desktop's open dialog reads them (so a
  // caller sees "too long"); none when it cannot be opened.
  static std::optional<std::string> readAtMostTheLimit(const std::string& path);
};

}  // namespace zelvor::cli
