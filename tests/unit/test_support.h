// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the unit tests: temporary folders, log capture and the local time zone.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "utils/log.h"

namespace zelvor::test {

// The source tree's assets folder, which the tests read instead of a bundle's.
inline constexpr const char* kSourceAssets = ZELVOR_SOURCE_DIR "/assets";

// A fresh folder below the test run's temporary HOME, removed when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Collects every log line written while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  std::string all() const;  // every line joined with "\n"
  bool contains(const std::string& needle) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Sets the local time zone (TZ) while it lives and restores the previous setting afterwards.
class TzGuard {
 public:
  explicit TzGuard(const char* tz);
  ~TzGuard();
  TzGuard(const TzGuard&) = delete;
  TzGuard& operator=(const TzGuard&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace zelvor::test
