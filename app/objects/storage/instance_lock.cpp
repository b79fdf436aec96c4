// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "utils/log.h"

namespace zelvor {

namespace {

int openLockFile(const std::string& folder) {
  const std::string path = (std::filesystem::path(folder) / InstanceLock::kFileName).string();
  // Close-on-exec: a program the client starts must not inherit (and so keep) the lock.
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const std::string& folder) {
  const int fd = openLockFile(folder);
  if (fd < 0) {
    Log::w(tag, "acquire(): cannot open " + std::string(kFileName) + " in " + folder + ": " +
                    std::strerror(errno));
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Log::w(tag, "acquire(): " + std::string(kFileName) + " in " + folder + " is held by another instance");
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

bool InstanceLock::heldElsewhere(const std::string& folder) {
  const int fd = openLockFile(folder);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // drops the shared lock when it was taken
  return held;
}

InstanceLock::~InstanceLock() {
  ::close(fd_);
}

}  // namespace zelvor
