// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a running `serve` listens, kept in the data folder (serving.json) while it runs, so that
// the verbs run beside it (demo-info) can name the address the client reaches: a short code of
// the long form carries host and port. serve writes it once bound and removes it when it ends;
// a file left behind by a server that was killed names a process that no longer runs and is
// not believed.
#include <filesystem>
#include <optional>
#include <string>

namespace zelvor::sandbox {

class ServingAddress {
 public:
  static constexpr const char* tag = "ServingAddress";
  static constexpr const char* kFileName = "serving.json";

  // origin: "https://HOST:PORT". Recorded with this process's id.
  static bool record(const std::filesystem::path& dir, const std::string& origin);
  // Removes the record when it is this process's.
  static void clear(const std::filesystem::path& dir);
  // "HOST:PORT" of the server that runs on the data folder; absent when none runs.
  static std::optional<std::string> hostAndPort(const std::filesystem::path& dir);
};

}  // namespace zelvor::sandbox
