// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lock file "instance.lock" in the data folder: a running client that takes over deep
// links holds an exclusive advisory lock (flock) on it for its whole run; the launcher tests
// it to learn whether a link it was given can be handed to a running client. The kernel drops
// the lock when the process ends, so a crashed client leaves no stale lock behind (unlike the
// file "app.lock", whose mere existence means nothing).
#include <memory>
#include <string>

namespace zelvor {

class InstanceLock {
 public:
  static constexpr const char* tag = "InstanceLock";
  static constexpr const char* kFileName = "instance.lock";

  // Takes the lock on folder/instance.lock (created with mode 0600) without waiting; nullptr
  // when someone else holds it or the file cannot be opened (logged).
  static std::unique_ptr<InstanceLock> acquire(const std::string& folder);
  // True while someone else holds the lock. Asks with a shared lock, taken and dropped at once,
  // so that two launchers asking at the same moment do not take each other for a client. False
  // when the file cannot be opened: then no client can hold it either.
  static bool heldElsewhere(const std::string& folder);

  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace zelvor
