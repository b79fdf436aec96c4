// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sandbox's persistent state: one JSON document (state.json) in the data folder.
//
// Every change is a transaction: the in-process mutex and an exclusive flock on state.lock are
// taken, the document is read from disk, changed, and written durably (temporary file, fsync,
// rename, fsync of the folder). The serving process and the admin verbs may therefore run at
// the same time without losing each other's changes.
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zelvor::sandbox {

class SandboxState {
 public:
  static constexpr const char* tag = "SandboxState";
  static constexpr const char* kFileName = "state.json";

  explicit SandboxState(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  bool exists() const;

  // Runs fn on the current document under the locks; when fn returns true the document is
  // written back. False when the document could not be read or written.
  bool transact(const std::function<bool(nlohmann::json&)>& fn);
  // A copy of the current document (read under the locks); absent when it cannot be read.
  std::optional<nlohmann::json> snapshot();

  // Writes text to path durably (temporary file, fsync, rename, fsync of the folder) with
  // the given mode. Used for every file of the data folder.
  static bool writeFileDurably(const std::filesystem::path& path, const std::string& text,
                               unsigned mode = 0600);
  static std::optional<std::string> readFile(const std::filesystem::path& path);

 private:
  std::optional<nlohmann::json> load();
  std::filesystem::path dir_;
  std::mutex mutex_;
};

}  // namespace zelvor::sandbox
