#pragma once
// The HTTPS front of the sandbox: the protocol at POST /, the server list service at POST
// /server-list, the update feed at GET /revision/index.yaml.php and the key service under
// /keys/. Request bodies are limited to 1 MiB: a request announcing more (Content-Length) gets
// 413 at once, before any of its body is read. Every handler's exception becomes an error reply.
#include <filesystem>
#include <memory>
#include <string>

#include "key_service.h"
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

  SandboxServer(const std::filesystem::path& dir, SandboxKeys keys);
  ~SandboxServer();

  // Binds (port 0: any free port), prints "listening on https://HOST:PORT" and serves until
  // stop(). Returns the process exit code.
  int serve(const std::string& host, int port);
  void stop();

 private:
  std::string originFor(const std::string& hostHeader) const;

  std::filesystem::path dir_;
  SandboxKeys keys_;
  SandboxState state_;
  MessageHandler handler_;
  KeyService keyService_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::string defaultOrigin_;
  int port_ = 0;
};

}  // namespace zelvor::sandbox
