// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry point: every test runs with HOME and ZELVOR_DATA_DIR inside a private temporary
// folder, so nothing a test does can touch the real home folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "test_support.h"
#include "utils/asset_files.h"

namespace fs = std::filesystem;

namespace zelvor::test {
namespace {
fs::path& runRoot() {
  static fs::path root;
  return root;
}
std::atomic<int> counter{0};
}  // namespace

TempDir::TempDir() {
  path_ = runRoot() / ("t" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

LogCapture::LogCapture() {
  Log::setSink([this](Log::Level, const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}
LogCapture::~LogCapture() {
  Log::setSink(nullptr);
}
std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}
std::string LogCapture::all() const {
  std::string out;
  for (const auto& l : lines()) out += l + "\n";
  return out;
}
bool LogCapture::contains(const std::string& needle) const {
  return all().find(needle) != std::string::npos;
}

TzGuard::TzGuard(const char* tz) {
  if (const char* old = getenv("TZ")) old_ = old;
  setenv("TZ", tz, 1);
  tzset();
}
TzGuard::~TzGuard() {
  if (old_)
    setenv("TZ", old_->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace zelvor::test

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/zelvor-unit-XXXXXX";
  const char* root = mkdtemp(tmpl);
  if (!root) return 2;
  zelvor::test::runRoot() = root;
  const fs::path home = fs::path(root) / "home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("ZELVOR_DATA_DIR", (home / ".ZelvorClient").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  // The shipped libraries find their assets only in the bundle; tests read the source tree's.
  zelvor::AssetFiles::setFolder(zelvor::test::kSourceAssets);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
