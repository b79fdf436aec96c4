// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_chooser.h"
#include "platform/platform.h"
#include "utils/constants.h"
#include "utils/log.h"

namespace zelvor {

// The result becomes filePathLazy before the dialog opens. The dialog itself still proposes
// fileName unchanged.
Task<std::string> SaveFile::_filePath() {
  // Desktop systems: the name alone; the dialog decides the folder.
  std::string result = Constants::fileNameRegExp(fileName);
  Log::d(tag, "getFilePath: " + result);
  co_return result;
}

Task<SaveFile::Outcome> SaveFile::save() {
  filePathLazy = co_await _filePath();
  Log::d(tag, "save; filePathLazy: " + *filePathLazy);
  auto files = Platform::instance().files;
  // Without a chooser nothing is written, and the caller sees Cancelled, not Failed.
  if (!files) {
    Log::w(tag, "save: no file chooser on this platform");
    co_return Outcome::Cancelled;
  }
  auto chosen = co_await files->saveFile(files->documentsFolder(), fileName);
  // An empty path is treated like a cancelled dialog.
  if (!chosen || chosen->empty()) {
    Log::d(tag, "save: cancelled");
    co_return Outcome::Cancelled;
  }
  // The path is set before writing, so a Failed message names the chosen path.
  filePathLazy = *chosen;
  if (!writeFile(*chosen, content)) co_return Outcome::Failed;
  Log::d(tag, "Write file: OK");
  co_return Outcome::Written;
}

bool SaveFile::writeFile(const std::string& path, const std::string& bytes) {
  // Mode 0600 only applies when the file is created; an existing file is truncated and keeps its
  // mode. O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::e(tag, "writeFile " + path + ": " + std::strerror(errno));
    return false;
  }
  size_t done = 0;
  // write may write fewer bytes than asked, so the loop resumes at done. A call interrupted by a
  // signal (EINTR) is retried.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log::e(tag, "writeFile " + path + ": " + std::strerror(errno));
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // close can report errors from earlier writes, so its failure also counts as a failed write.
  if (::close(fd) != 0) {
    Log::e(tag, "writeFile " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace zelvor
