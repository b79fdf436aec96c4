// SPDX-License-Identifier: GPL-3.0-or-later
#include "path_file_chooser.h"

#include <fstream>
#include <iterator>

#include "objects/storage/path_provider.h"

namespace zelvor::cli {

// Without an open path the open dialog yields no text and no file is read.
Task<std::optional<std::string>> PathFileChooser::openTextFile() {
  if (!openPath) co_return std::nullopt;
  co_return readAtMostTheLimit(*openPath);
}

std::optional<std::string> PathFileChooser::readAtMostTheLimit(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The buffer holds one byte more than the limit, so an over-long file comes back one byte too
  // long and the caller can reject it; gcount then shrinks the text to what was actually read, for
  // example 120 bytes for a 120-byte file.
  std::string text(kMaxOpenBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

Task<std::optional<std::string>> PathFileChooser::saveFile(std::string folder, std::string suggestedName) {
  // The save dialog ignores the folder and the suggested name: its answer is savePath alone, or
  // none when it is unset.
  static_cast<void>(folder);
  static_cast<void>(suggestedName);
  co_return savePath;
}

std::string PathFileChooser::documentsFolder() const {
  return PathProvider::getApplicationDocumentsPath();
}

}  // namespace zelvor::cli
