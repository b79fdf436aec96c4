// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SaveFile: writes a text the participant asked to keep into a file of their choice. On the
// desktop the save dialog opens in the documents folder with the proposed name filled in.
#include <optional>
#include <string>
#include <utility>

#include "async/task.h"

namespace zelvor {

class SaveFile {
 public:
  static constexpr const char* tag = "SaveFile";

  SaveFile(bool saveInExternalStorage, std::string fileName, std::string content)
      : saveInExternalStorage(saveInExternalStorage),
        fileName(std::move(fileName)),
        content(std::move(content)) {}

  bool saveInExternalStorage = false;  // only logged
  std::string fileName;                // the proposed file name
  std::string content;                 // the text to write, byte for byte
  std::optional<std::string> filePathLazy;

  enum class Outcome { Written, Cancelled, Failed };

  // Asks where to save and writes content there. filePathLazy is the proposed name until a
  // path was chosen, then the chosen path. Nothing is written when the dialog is cancelled or
  // there is no file chooser.
  Task<Outcome> save();
  // fileName with every character but ASCII letters, digits and "." as "-" (logged).
  Task<std::string> _filePath();

  // Writes bytes to path (replacing the file; a new file is readable by its owner only).
  // False with the reason logged when that fails.
  static bool writeFile(const std::string& path, const std::string& bytes);
};

}  // namespace zelvor
