// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "utils/log.h"

namespace zelvor::sandbox {

namespace {
// Exclusive flock on a file for the lifetime of the object.
class FileLock {
 public:
  // Creates the lock file with mode 0600 if needed. flock blocks until the exclusive lock is held;
  // on failure fd_ stays -1 and ok() reports false.
  explicit FileLock(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // Unlocking and closing release the lock for other processes waiting in flock.
  ~FileLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Loops over partial writes and retries on EINTR; any other error ends with false.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

SandboxState::SandboxState(std::filesystem::path dir) : dir_(std::move(dir)) {}

bool SandboxState::exists() const {
  std::error_code ec;
  return std::filesystem::exists(dir_ / kFileName, ec);
}

// The target is touched only by the rename, so a failure at any earlier step leaves the old file
// intact.
bool SandboxState::writeFileDurably(const std::filesystem::path& path, const std::string& text,
                                    unsigned mode) {
  auto tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    Log::e(tag, "writeFileDurably; cannot create " + tmp.string());
    return false;
  }
  // close always runs, even after a failed write, so the descriptor is not leaked; its failure
  // also counts.
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    Log::e(tag, "writeFileDurably; cannot write " + path.string());
    ::unlink(tmp.c_str());
    return false;
  }
  // A bare file name has an empty parent, so "." is used as the folder to sync.
  auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure to sync the folder is ignored; the file has already been renamed.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::optional<std::string> SandboxState::readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A missing file counts as an empty object, so the first transaction starts from {}. An unparsable
// file or a non-object yields nullopt, so transact fails instead of overwriting it.
std::optional<nlohmann::json> SandboxState::load() {
  auto text = readFile(dir_ / kFileName);
  if (!text) return nlohmann::json::object();
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::e(tag, "load; " + (dir_ / kFileName).string() + " is not a JSON object");
    return std::nullopt;
  }
  return doc;
}

// The mutex is taken before the flock, because threads of one process may not be kept apart by
// flock; it also fixes one locking order. When fn returns false nothing is written, yet the result
// is true.
bool SandboxState::transact(const std::function<bool(nlohmann::json&)>& fn) {
  std::lock_guard guard(mutex_);
  FileLock lock(dir_ / "state.lock");
  if (!lock.ok()) {
    Log::e(tag, "transact; cannot lock " + dir_.string());
    return false;
  }
  auto doc = load();
  if (!doc) return false;
  if (!fn(*doc)) return true;
  return writeFileDurably(dir_ / kFileName, doc->dump(1) + "\n");
}

std::optional<nlohmann::json> SandboxState::snapshot() {
  std::lock_guard guard(mutex_);
  FileLock lock(dir_ / "state.lock");
  if (!lock.ok()) return std::nullopt;
  return load();
}

}  // namespace zelvor::sandbox
