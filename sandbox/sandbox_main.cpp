// zelvor_sandbox: a local voting server for trying the client and for end-to-end tests.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "admin_verbs.h"
#include "demo_data.h"
#include "sandbox_ca.h"
#include "sandbox_keys.h"
#include "sandbox_server.h"
#include "sandbox_state.h"
#include "utils/log.h"

using namespace zelvor::sandbox;

namespace {
const char* kUsage =
    "Aufruf:\n"
    "  zelvor_sandbox init --data DIR\n"
    "  zelvor_sandbox serve --data DIR [--port N] [--host 127.0.0.1]\n"
    "  zelvor_sandbox demo-info --data DIR\n"
    "  zelvor_sandbox issue-lot-codes --data DIR --event ID --count N\n"
    "  zelvor_sandbox deposit --data DIR --event ID --participant PID\n"
    "  zelvor_sandbox open|close|finish --data DIR --voting ID\n"
    "  zelvor_sandbox results --data DIR --voting ID\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

int init(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  if (!std::filesystem::is_directory(dir, ec)) {
    std::cerr << "Kann den Ordner " << dir.string() << " nicht anlegen.\n";
    return 1;
  }
  if (!SandboxCa::ensure(dir)) {
    std::cerr << "Zertifikate konnten nicht erzeugt werden.\n";
    return 1;
  }
  auto keys = SandboxKeys::loadOrCreate(dir);
  if (!keys) {
    std::cerr << "Serverschlüssel konnten nicht erzeugt oder gelesen werden.\n";
    return 1;
  }
  SandboxState state(dir);
  bool installed = false;
  bool ok = state.transact([&](nlohmann::json& doc) {
    if (doc.contains("version")) return false;  // an existing sandbox is kept as it is
    installed = DemoData::install(doc, *keys);
    return installed;
  });
  if (!ok || (!installed && !state.exists())) {
    std::cerr << "Die Demo-Daten konnten nicht angelegt werden.\n";
    return 1;
  }
  std::cout << (installed ? "Sandkasten angelegt in " : "Sandkasten vorhanden in ") << dir.string() << "\n"
            << "CA-Zertifikat: " << (dir / SandboxCa::kCaCert).string() << "\n";
  return 0;
}

int serve(const std::filesystem::path& dir, const std::string& host, int port) {
  if (!SandboxState(dir).exists()) {
    std::cerr << "Kein Sandkasten in " << dir.string() << " – zuerst: zelvor_sandbox init --data "
              << dir.string() << "\n";
    return 1;
  }
  auto keys = SandboxKeys::load(dir);
  if (!keys) {
    std::cerr << "Die Schlüssel des Sandkastens fehlen.\n";
    return 1;
  }
  // SIGINT and SIGTERM stop the server from a thread of their own.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  SandboxServer server(dir, std::move(*keys));
  std::thread watcher([&server, set] {
    int sig = 0;
    sigwait(&set, &sig);
    server.stop();
  });
  watcher.detach();
  return server.serve(host, port);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  // Log lines go to stderr (stdout carries what the verbs print); debug lines only on request.
  const bool debug = std::getenv("ZELVOR_SANDBOX_DEBUG") != nullptr;
  zelvor::Log::setSink([debug](zelvor::Log::Level level, const std::string& line) {
    if (level == zelvor::Log::Level::Debug && !debug) return;
    std::cerr << line << "\n";
  });
  std::string verb = argv[1];
  std::map<std::string, std::string> opts;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (!a.starts_with("--") || i + 1 >= argc) return usage();
    opts[a.substr(2)] = argv[++i];
  }
  auto opt = [&](const char* name) { return opts.count(name) ? opts[name] : std::string(); };
  if (opt("data").empty()) return usage();
  const std::filesystem::path dir = std::filesystem::absolute(opt("data"));
  auto number = [&](const char* name, int def) {
    std::string v = opt(name);
    if (v.empty()) return def;
    try {
      size_t used = 0;
      int n = std::stoi(v, &used);
      return used == v.size() ? n : -1;
    } catch (...) {
      return -1;
    }
  };

  try {
    if (verb == "init") return init(dir);
    if (verb == "serve") {
      int port = number("port", 0);
      if (port < 0 || port > 65535) return usage();
      return serve(dir, opt("host").empty() ? "127.0.0.1" : opt("host"), port);
    }
    if (verb == "demo-info") return AdminVerbs::demoInfo(dir, std::cout, std::cerr);
    if (verb == "issue-lot-codes") {
      if (opt("event").empty()) return usage();
      return AdminVerbs::issueLotCodes(dir, opt("event"), number("count", 1), std::cout, std::cerr);
    }
    if (verb == "deposit") {
      if (opt("event").empty() || opt("participant").empty()) return usage();
      return AdminVerbs::deposit(dir, opt("event"), opt("participant"), std::cout, std::cerr);
    }
    if (verb == "open" || verb == "close" || verb == "finish") {
      if (opt("voting").empty()) return usage();
      const std::string status = verb == "open" ? "open" : verb == "close" ? "closed" : "finished";
      return AdminVerbs::setStatus(dir, opt("voting"), status, std::cout, std::cerr);
    }
    if (verb == "results") {
      if (opt("voting").empty()) return usage();
      return AdminVerbs::results(dir, opt("voting"), std::cout, std::cerr);
    }
  } catch (const std::exception& e) {
    std::cerr << "Fehler: " << e.what() << "\n";
    return 1;
  }
  return usage();
}
