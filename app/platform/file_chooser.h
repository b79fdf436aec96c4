// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Open and save dialogs of the desktop.
#include <cstddef>
#include <optional>
#include <string>

#include "async/task.h"

namespace zelvor {

class FileChooser {
 public:
  virtual ~FileChooser() = default;

  // openTextFile reads no more than this many bytes and one more, so a caller can tell that a
  // file is too long without it being loaded whole.
  static constexpr std::size_t kMaxOpenBytes = 1024 * 1024;

  // Lets the participant pick one ".txt" file and gives its bytes (a longer file cut after
  // kMaxOpenBytes + 1); nullopt when the dialog was cancelled or the file could not be read
  // (logged).
  virtual Task<std::optional<std::string>> openTextFile() = 0;
  // Asks where to save, starting in folder with suggestedName filled in; gives the chosen path,
  // nullopt when cancelled. Writing the file is the caller's job.
  virtual Task<std::optional<std::string>> saveFile(std::string folder, std::string suggestedName) = 0;
  // The participant's documents folder (the home folder when there is none).
  virtual std::string documentsFolder() const = 0;
};

}  // namespace zelvor
