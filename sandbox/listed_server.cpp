// SPDX-License-Identifier: GPL-3.0-or-later
#include "listed_server.h"

#include <sys/stat.h>

#include "demo_data.h"
#include "message_support.h"
#include "sandbox_keys.h"
#include "sandbox_state.h"
#include "utils/log.h"

namespace zelvor::sandbox {

ListedServer ListedServer::main(const std::filesystem::path& dataDir) {
  // An empty path makes url() the origin itself; the folder is the data folder itself.
  return ListedServer{kMainName, "", "sandbox", true, dataDir};
}

ListedServer ListedServer::unverified(const std::filesystem::path& dataDir) {
  // This server's short code is its name, and its folder is a subfolder of the same name.
  return ListedServer{kUnverifiedName, std::string("/") + kUnverifiedName, kUnverifiedName, false,
                      dataDir / kUnverifiedName};
}

std::vector<ListedServer> ListedServer::all(const std::filesystem::path& dataDir) {
  return {main(dataDir), unverified(dataDir)};
}

std::optional<ListedServer> ListedServer::byName(const std::filesystem::path& dataDir,
                                                 const std::string& name) {
  for (auto& server : all(dataDir)) {
    // An empty name selects the main server, as when --server is not given.
    if (server.name == name || (name.empty() && server.name == kMainName)) return server;
  }
  return std::nullopt;
}

std::string ListedServer::keyManagerUrl(const std::string& origin) const {
  // Only a server with keyService gets a status address; the others list "".
  return keyService ? origin + "/keys/status" : std::string();
}

Value::Map ListedServer::listEntry(const std::string& origin, const std::string& description) const {
  return Value::Map{{"name", MessageSupport::nameOf(url(origin))},
                    {"short_code", shortCode},
                    {"description", description},
                    {"key_manager", keyManagerUrl(origin)}};
}

bool ListedServer::ensure(bool* installed) const {
  // Cleared first so that every early failure reports nothing installed.
  if (installed) *installed = false;
  std::error_code ec;
  // The error code from create_directories is not acted on; the is_directory check below decides,
  // so a folder that already exists passes. The mode 0700 leaves the folder to its owner.
  std::filesystem::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
  if (!std::filesystem::is_directory(folder, ec)) {
    Log::e(tag, "ensure; cannot make the folder of " + name);
    return false;
  }
  // Keys come before the state because installing demo content needs them.
  auto keys = SandboxKeys::loadOrCreate(folder);
  if (!keys) {
    Log::e(tag, "ensure; no keys for " + name);
    return false;
  }
  SandboxState state(folder);
  bool done = false;
  bool ok = state.transact([&](nlohmann::json& doc) {
    // An existing server is kept as it is; the main server of an older sandbox gets the demo
    // content of later versions that it lacks.
    if (doc.contains("version")) return keyService && DemoData::upgrade(doc);
    done = keyService ? DemoData::install(doc, *keys) : DemoData::installUnverified(doc, *keys);
    return done;
  });
  if (installed) *installed = done;
  // Success needs transact's ok and, when nothing was installed now, a state that already exists.
  return ok && (done || state.exists());
}

}  // namespace zelvor::sandbox
