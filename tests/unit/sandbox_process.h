// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A live zelvor_sandbox for a test. Either the one CTest started for the whole test binary (a
// fixture: the file named by ZELVOR_SANDBOX_INFO holds its url=, ca=, data= lines), or its own:
// `init` in a fresh TempDir, then `serve --port 0`; the port is read from its "listening on
// https://127.0.0.1:PORT" line, and the destructor stops the process (SIGTERM, then waits).
// A shared sandbox is never stopped or restarted here. Clients trust the sandbox through
// caFile() (ZELVOR_CA_FILE).
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace zelvor::test {

class SandboxProcess {
 public:
  static constexpr const char* kInfoVariable = "ZELVOR_SANDBOX_INFO";
  enum class Use {
    SharedIfRunning,  // the fixture's sandbox when ZELVOR_SANDBOX_INFO names a readable file
    Own,              // always a private one: for tests that restart it or change what others read
  };

  // Connects or starts at once; check ok() (a failure is also printed to stderr).
  explicit SandboxProcess(Use use = Use::SharedIfRunning);
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  bool ok() const { return (shared_ || pid_ > 0) && port_ > 0; }
  // Whether this is the fixture's sandbox, shared with other tests.
  bool shared() const { return shared_; }
  int port() const { return port_; }
  // "https://127.0.0.1:PORT": the address of the protocol (POST /).
  std::string url() const;
  // The server list service (ZELVOR_SERVER_LIST_URL), the key service's status address and
  // the application web host of the update feed (ZELVOR_APP_HOST, ends with "/").
  std::string serverListUrl() const { return url() + "/server-list"; }
  std::string keyManagerUrl() const { return url() + "/keys/status"; }
  std::string appHost() const { return url() + "/"; }
  std::string caFile() const;
  std::string dataDir() const;

  // Runs an admin verb on the data folder, e.g. {"issue-lot-codes", "--event", "mv-2025",
  // "--count", "3"}; its standard output, or nullopt when it failed.
  std::optional<std::string> admin(const std::vector<std::string>& args) const;
  // The lines of `issue-lot-codes` for an event.
  std::vector<std::string> issueLotCodes(const std::string& eventId, int count) const;

  // Stops the server and starts it again on the same port with the same data; false for a
  // shared sandbox.
  bool restart();
  void stop();

 private:
  bool start(int port);
  bool useShared(const std::string& infoFile);

  TempDir dir_;
  bool shared_ = false;
  std::string sharedData_;
  std::string sharedCa_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace zelvor::test
