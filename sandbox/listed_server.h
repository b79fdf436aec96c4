// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The voting servers one sandbox process offers in its server list. Both answer on the same
// port: the main server at the origin itself (POST /), with the key service, and the second
// one under its own path (POST /ohne-pruefung), without a key service, so that the client's
// manual registration and the path without verification can be tried. Each has its own key
// pairs, state and demo content in a folder of its own: the main server in the data folder,
// the second in its subfolder "ohne-pruefung".
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "utils/value/value.h"

namespace zelvor::sandbox {

class ListedServer {
 public:
  static constexpr const char* tag = "ListedServer";
  static constexpr const char* kMainName = "main";
  static constexpr const char* kUnverifiedName = "ohne-pruefung";

  std::string name;       // as the admin verbs' --server option names it
  std::string path;       // "" or "/ohne-pruefung": appended to the origin, no trailing "/"
  std::string shortCode;  // the server's short code in the server list
  bool keyService = false;
  std::filesystem::path folder;  // its state.json, keys.json and state.lock

  static ListedServer main(const std::filesystem::path& dataDir);
  static ListedServer unverified(const std::filesystem::path& dataDir);
  // Both, the main server first (the order of the server list).
  static std::vector<ListedServer> all(const std::filesystem::path& dataDir);
  // The server named by --server ("" is the main one); absent for an unknown name.
  static std::optional<ListedServer> byName(const std::filesystem::path& dataDir, const std::string& name);

  // The server's address as the client posts to it: the origin followed by path.
  std::string url(const std::string& origin) const { return origin + path; }
  // The key service's status address, or "" for a server without one.
  std::string keyManagerUrl(const std::string& origin) const;
  // Its record in the server list: name (the URL without "https://"), short_code,
  // description (taken from its state) and key_manager ("" when it has none).
  Value::Map listEntry(const std::string& origin, const std::string& description) const;

  // Makes the server's folder, key pairs and demo content where they are missing (a data
  // folder of an older sandbox has no second server yet, and its main server lacks the demo
  // content of later versions: DemoData::upgrade). Keeps whatever exists.
  // *installed tells whether demo content was installed now. False on failure.
  bool ensure(bool* installed = nullptr) const;
};

}  // namespace zelvor::sandbox
