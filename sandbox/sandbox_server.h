// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTTPS front of the sandbox: the main server's protocol at POST /, the second server's
// (without key service) at POST /ohne-pruefung, the server list service at POST /server-list
// (both servers), the update feed at GET /revision/index.yaml.php and the main server's key
// service under /keys/. Request bodies are limited to 1 MiB: a request announcing more (Content-Length) gets
// 413 at once, before any of its body is read. Every handler's exception becomes an error reply.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "key_service.h"
#include "listed_server.h"
#include "message_handler.h"
#include "sandbox_keys.h"
#include "sandbox_state.h"

namespace httplib {
class SSLServer;
}

namespace zelvor::sandbox {

class SandboxServer {
 public:
  static constexpr const char* tag = "SandboxServer";
  static constexpr size_t kMaxBody = 1024 * 1024;

  // The keys of the main server and of the second one (ListedServer::unverified).
  SandboxServer(const std::filesystem::path& dir, SandboxKeys mainKeys, SandboxKeys unverifiedKeys);
  ~SandboxServer();

  // Binds (port 0: any free port), prints "listening on https://HOST:PORT" and serves until
  // stop(). Returns the process exit code.
  int serve(const std::string& host, int port);
  void stop();

 private:
  // One listed server with what answers for it; kept in place (the handler refers to its
  // state and keys).
  struct Served {
    Served(ListedServer listed, SandboxKeys keys);
    ListedServer listed;
    SandboxKeys keys;
    SandboxState state;
    MessageHandler handler;
  };

  static std::vector<std::unique_ptr<Served>> makeServed(const std::filesystem::path& dir,
                                                         SandboxKeys mainKeys, SandboxKeys unverifiedKeys);
  std::string originFor(const std::string& hostHeader) const;
  std::string serverList(const std::string& origin);

  std::filesystem::path dir_;
  std::vector<std::unique_ptr<Served>> servers_;  // the main server first
  KeyService keyService_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::string defaultOrigin_;
  int port_ = 0;
};

}  // namespace zelvor::sandbox
