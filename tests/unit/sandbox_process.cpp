// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#ifndef ZELVOR_SANDBOX_BIN
// execv does not search PATH, so this default name resolves against the test's working directory;
// a build can define the macro as a path instead.
#define ZELVOR_SANDBOX_BIN "zelvor_sandbox"
#endif

namespace zelvor::test {

namespace {
// Runs the program with args; stdout into *out; the exit status (-1 when it could not run).
int run(const std::vector<std::string>& args, std::string* out, int stdoutFd = -1,
        pid_t* background = nullptr, const std::string& logFile = "") {
  int pipeFd[2] = {-1, -1};
  // A pipe is made only when no stdoutFd is given; O_CLOEXEC closes both ends at execv, while the
  // dup2 copy on fd 1 has no such flag, so only standard output reaches the program.
  if (stdoutFd < 0 && ::pipe2(pipeFd, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int target = stdoutFd >= 0 ? stdoutFd : pipeFd[1];
    ::dup2(target, STDOUT_FILENO);
    // Standard error is appended to logFile, or discarded into /dev/null when logFile is empty; if
    // the open fails, the child keeps the inherited stderr.
    int err = ::open(logFile.empty() ? "/dev/null" : logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // In background mode the caller gets the pid and must reap it, as stop() does with waitpid; out
  // is not touched.
  if (background) {
    *background = pid;
    return 0;
  }
  ::close(pipeFd[1]);
  // The write end is closed first so read returns 0 once the child exits; draining to EOF before
  // waitpid keeps a child with more output than the pipe holds from blocking.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal maps to -1, and an execv failure shows up as 127 from _exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

// A failure at any step leaves pid_ at -1 and port_ at 0, so ok() is false.
SandboxProcess::SandboxProcess(Use use) {
  if (use == Use::SharedIfRunning) {
    const char* info = std::getenv(kInfoVariable);
    if (info && *info && useShared(info)) return;
  }
  std::string out;
  if (run({ZELVOR_SANDBOX_BIN, "init", "--data", dataDir()}, &out) != 0) {
    std::cerr << "SandboxProcess: init failed\n";
    return;
  }
  if (!start(0)) std::cerr << "SandboxProcess: serve did not start\n";
}

SandboxProcess::~SandboxProcess() {
  stop();
}

// A later line overrides an earlier one with the same key, and only the first '=' splits the line,
// so values may contain '='.
bool SandboxProcess::useShared(const std::string& infoFile) {
  std::ifstream in(infoFile);
  if (!in) return false;
  std::string url;
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "url") url = value;
    if (key == "ca") sharedCa_ = value;
    if (key == "data") sharedData_ = value;
  }
  std::smatch m;
  static const std::regex re(R"(^https://127\.0\.0\.1:(\d+)$)");
  if (!std::regex_match(url, m, re) || sharedCa_.empty() || sharedData_.empty()) {
    std::cerr << "SandboxProcess: " << infoFile << " names no sandbox\n";
    return false;
  }
  port_ = std::stoi(m[1].str());
  shared_ = true;
  return true;
}

std::string SandboxProcess::url() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}
std::string SandboxProcess::caFile() const {
  return shared_ ? sharedCa_ : dataDir() + "/ca.pem";
}
std::string SandboxProcess::dataDir() const {
  return shared_ ? sharedData_ : dir_.str() + "/data";
}

bool SandboxProcess::start(int port) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = -1;
  run({ZELVOR_SANDBOX_BIN, "serve", "--data", dataDir(), "--port", std::to_string(port)}, nullptr, fds[1],
      &pid, dir_.str() + "/serve.log");
  ::close(fds[1]);
  if (pid <= 0) {
    ::close(fds[0]);
    return false;
  }
  // Set before reading so that stop() on the failure path below kills and reaps the child.
  pid_ = pid;
  // Read the first line within 30 seconds.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // Waiting 200 ms at a time keeps the deadline checked often; a poll timeout or error just
    // loops again.
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  std::smatch m;
  static const std::regex re(R"(listening on https://127\.0\.0\.1:(\d+))");
  if (!std::regex_search(line, m, re)) {
    stop();
    return false;
  }
  port_ = std::stoi(m[1].str());
  return true;
}

// waitpid blocks until the process ends; resetting pid_ turns repeat calls and the destructor into
// no-ops, and a shared sandbox never gets a pid_.
void SandboxProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

bool SandboxProcess::restart() {
  if (shared_) {
    std::cerr << "SandboxProcess: the shared sandbox is not restarted by a test\n";
    return false;
  }
  // start(port) asks serve for the old port; if it fails, pid_ stays -1 and ok() turns false.
  int port = port_;
  stop();
  return start(port);
}

std::optional<std::string> SandboxProcess::admin(const std::vector<std::string>& args) const {
  if (args.empty()) return std::nullopt;
  // The verb comes first, then --data, then the rest: {"close", "--voting", "x"} runs close --data
  // DIR --voting x.
  std::vector<std::string> all{ZELVOR_SANDBOX_BIN, args[0], "--data", dataDir()};
  all.insert(all.end(), args.begin() + 1, args.end());
  std::string out;
  // A nonzero exit or a failed fork gives nullopt; the verb's stderr goes to /dev/null.
  if (run(all, &out) != 0) return std::nullopt;
  return out;
}

std::vector<std::string> SandboxProcess::issueLotCodes(const std::string& eventId, int count) const {
  std::vector<std::string> codes;
  auto out = admin({"issue-lot-codes", "--event", eventId, "--count", std::to_string(count)});
  // A failed verb gives an empty list, the same as a verb that printed nothing.
  if (!out) return codes;
  std::istringstream in(*out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) codes.push_back(line);
  }
  return codes;
}

}  // namespace zelvor::test
