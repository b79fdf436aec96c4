#pragma once
// Helpers shared by the unit tests: temporary folders and log capture.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "utils/log.h"

namespace zelvor::test {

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

}  // namespace zelvor::test
