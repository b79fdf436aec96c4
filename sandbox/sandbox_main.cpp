// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "key_service_fault.h"
#include "listed_server.h"
#include "sandbox_ca.h"
#include "sandbox_keys.h"
#include "sandbox_server.h"
#include "sandbox_state.h"
#include "utils/log.h"

using namespace zelvor::sandbox;

namespace {
// The usage text goes to stderr for any malformed command line. --help prints it to stdout before
// the help text.
const char* kUsage =
    "Aufruf:\n"
    "  zelvor_sandbox init --data DIR\n"
    "  zelvor_sandbox serve --data DIR [--port N] [--host 127.0.0.1]\n"
    "  zelvor_sandbox demo-info --data DIR [--address HOST:PORT]\n"
    "  zelvor_sandbox issue-lot-codes --data DIR --event ID --count N [--server main|ohne-pruefung]\n"
    "  zelvor_sandbox deposit --data DIR --event ID --participant PID|LOGIN [--server main|ohne-pruefung]\n"
    "  zelvor_sandbox open|close|finish --data DIR --voting ID [--server main|ohne-pruefung]\n"
    "  zelvor_sandbox results --data DIR --voting ID [--server main|ohne-pruefung]\n"
    "  zelvor_sandbox issue-participant --data DIR [--server main|ohne-pruefung]\n"
    "  zelvor_sandbox key-service-fault --data DIR --mode MODE [--seconds N]\n"
    "  zelvor_sandbox update-feed --data DIR --mode same|newer|broken|http-500|malicious\n"
    "  zelvor_sandbox lot-fault --data DIR --mode MODE [--server main|ohne-pruefung]\n"
    "  zelvor_sandbox deposit-fault --data DIR --mode MODE [--event ID] [--participant PID|LOGIN]\n"
    "                               [--server main|ohne-pruefung]\n"
    "  zelvor_sandbox --help\n";

const char* kHelp =
    "\n"
    "Ein lokaler Abstimmungsserver zum Ausprobieren der Zelvor-App und für Tests. Er bietet zwei\n"
    "Server an: \"main\" (Kurzcode sandbox, Adresse https://HOST:PORT, mit Schlüsseldienst) und\n"
    "\"ohne-pruefung\" (Kurzcode ohne-pruefung, Adresse https://HOST:PORT/ohne-pruefung, ohne\n"
    "Schlüsseldienst). --server wählt den Server eines Befehls (ohne Angabe: main).\n"
    "\n"
    "  issue-participant   legt einen Teilnehmer für die manuelle Registrierung an und gibt\n"
    "                      \"Teilnehmerkennung: ID\" und \"Verifizierungscode: CODE\" aus\n"
    "  key-service-fault   schaltet die Statusantworten des Schlüsseldienstes (nur diese) um,\n"
    "                      auch während der Server läuft. MODE:\n"
    "      none                        normales Verhalten\n"
    "      not-json                    200 mit einer Antwort, die kein JSON ist\n"
    "      http-500                    HTTP 500\n"
    "      slow                        normale Antwort nach N Sekunden (--seconds, Vorgabe 12)\n"
    "      credential-without-profile  credential ohne profile\n"
    "      foreign-redirect            redirect auf den anderen Host-Namen (localhost/127.0.0.1)\n"
    "  update-feed         schaltet den Update-Feed (revision/index.yaml.php) um, auch während der\n"
    "                      Server läuft. MODE:\n"
    "      same            die Version der Sandbox selbst (keine neue Version)\n"
    "      newer           dieselbe Version mit um eins erhöhter letzter Zahl\n"
    "      broken          200 mit einer Antwort, die keine YAML-Map ist\n"
    "      http-500        HTTP 500\n"
    "      malicious       feindliche Werte: keine lesbare Version, Ordner und Dateiname, die die\n"
    "                      Download-Adresse vom Anwendungs-Host wegführen würden\n"
    "  lot-fault           lässt die nächste Anfrage nach Zugangsdaten mit einem Teilnahmecode\n"
    "                      (lot-request) des Servers scheitern, auch während er läuft; danach geht\n"
    "                      es normal weiter. MODE:\n"
    "      none            kein Fehler (hebt einen noch offenen auf)\n"
    "      next-refused    Ablehnung (rejection-notice, Code 207) mit deutscher Begründung\n"
    "      next-failure    Fehlermeldung (failure-notice) mit deutscher Beschreibung\n"
    "      next-http-500   HTTP 500\n"
    "  deposit-fault       verdirbt die Antworten auf Abfragen hinterlegter Teilnahmecodes\n"
    "                      (lot-code-request) des Servers, auch während er läuft: jede passende\n"
    "                      Antwort, bis --mode none. --event und --participant (Teilnehmerkennung\n"
    "                      oder Benutzer des Schlüsseldienstes, z. B. demo) schränken ihn ein. MODE:\n"
    "      none            kein Fehler (normale Antworten)\n"
    "      undecryptable   Lot-Code~ für einen fremden Schlüssel verschlüsselt (bei jeder Abfrage\n"
    "                      derselbe Text): für den Teilnehmer nicht zu entschlüsseln\n"
    "      no-sender       die Antwort ohne Original-Sender\n"
    "  deposit             --participant nimmt auch den Benutzer des Schlüsseldienstes (z. B. demo)\n"
    "  demo-info           Kurzcodes in jeder Schreibweise; die lange nennt die Adresse des laufenden\n"
    "                      serve (oder --address HOST:PORT)\n";

// Exit code 2 marks a wrongly used command line, as opposed to 1 for a failure while running.
int usage() {
  std::cerr << kUsage;
  return 2;
}

int help() {
  std::cout << kUsage << kHelp;
  return 0;
}

// init can be run again safely. An existing CA, keys and servers are kept, and only missing pieces
// are made.
int init(const std::filesystem::path& dir) {
  std::error_code ec;
  // An error from create_directories is not checked directly. The is_directory test below reports
  // any folder that could not be made.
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
  // An existing server is kept as it is; a missing one (the second server of an older data
  // folder) is added.
  bool installed = false;
  for (const auto& server : ListedServer::all(dir)) {
    bool added = false;
    if (!server.ensure(&added)) {
      std::cerr << "Schlüssel oder Demo-Daten des Servers " << server.name
                << " konnten nicht angelegt werden.\n";
      return 1;
    }
    // installed becomes true only when a server with a key service was newly added. A repeated
    // init therefore reports the sandbox as already present.
    installed = installed || (added && server.keyService);
  }
  std::cout << (installed ? "Sandkasten angelegt in " : "Sandkasten vorhanden in ") << dir.string() << "\n"
            << "CA-Zertifikat: " << (dir / SandboxCa::kCaCert).string() << "\n";
  return 0;
}

// Both servers of an existing data folder, brought up to date (ListedServer::ensure).
bool ensureServers(const std::filesystem::path& dir) {
  // The first server that cannot be brought up to date stops the loop and makes the caller fail.
  for (const auto& server : ListedServer::all(dir)) {
    if (!server.ensure()) {
      std::cerr << "Der Server " << server.name << " konnte nicht angelegt werden.\n";
      return false;
    }
  }
  return true;
}

int serve(const std::filesystem::path& dir, const std::string& host, int port) {
  // serve refuses to run on a folder without init and creates nothing itself.
  if (!SandboxState(dir).exists()) {
    std::cerr << "Kein Sandkasten in " << dir.string() << " – zuerst: zelvor_sandbox init --data "
              << dir.string() << "\n";
    return 1;
  }
  // A data folder of an older sandbox gets its second server and the later demo content here.
  if (!ensureServers(dir)) return 1;
  // load is used, not loadOrCreate, so missing keys are an error here rather than a reason to make
  // new ones.
  auto keys = SandboxKeys::load(dir);
  auto unverifiedKeys = SandboxKeys::load(ListedServer::unverified(dir).folder);
  if (!keys || !unverifiedKeys) {
    std::cerr << "Die Schlüssel des Sandkastens fehlen.\n";
    return 1;
  }
  // SIGINT and SIGTERM stop the server from a thread of their own.
  sigset_t set;
  // The signals are blocked before the server and watcher thread exist. Threads inherit the mask,
  // so only sigwait receives SIGINT and SIGTERM and the process is not killed outright.
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // With SIGPIPE ignored, writing to a client that has closed its connection returns an error
  // instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  SandboxServer server(dir, std::move(*keys), std::move(*unverifiedKeys));
  // The watcher captures the server by reference and is detached. It handles a single signal,
  // calls stop, and then lets serve return so main can end.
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
  // Help is checked before the log sink is set up, so it works without any --data option.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0)
    return help();
  // Log lines go to stderr (stdout carries what the verbs print); debug lines only on request.
  const bool debug = std::getenv("ZELVOR_SANDBOX_DEBUG") != nullptr;
  // Log lines go to stderr only. Debug lines are written only when ZELVOR_SANDBOX_DEBUG is set, to
  // any value.
  zelvor::Log::setSink([debug](zelvor::Log::Level level, const std::string& line) {
    if (level == zelvor::Log::Level::Debug && !debug) return;
    std::cerr << line << "\n";
  });
  std::string verb = argv[1];
  std::map<std::string, std::string> opts;
  // Options must come in "--name value" pairs, and a repeated name keeps its last value. A bare
  // word, or a trailing option with no value (for example "serve --data d --port"), leads to
  // usage. --help in a name position prints help.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") return help();
    if (!a.starts_with("--") || i + 1 >= argc) return usage();
    opts[a.substr(2)] = argv[++i];
  }
  // An option given with an empty value is treated the same as an absent one.
  auto opt = [&](const char* name) { return opts.count(name) ? opts[name] : std::string(); };
  if (opt("data").empty()) return usage();
  // The data path is made absolute once, so every verb and the server see the same folder whatever
  // the working directory.
  const std::filesystem::path dir = std::filesystem::absolute(opt("data"));
  // An absent option gives def. Trailing text gives -1: "80x" parses 2 of its 3 characters. Text
  // that is not a number, or out of int range, makes stoi throw, which also gives -1. Callers
  // reject negative results.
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
      // A missing port is passed to serve as 0. A malformed one becomes -1 and is refused here.
      int port = number("port", 0);
      if (port < 0 || port > 65535) return usage();
      return serve(dir, opt("host").empty() ? "127.0.0.1" : opt("host"), port);
    }
    // The verbs below act on an existing sandbox; one made by an older version gets its second
    // server and the later demo content first.
    if (SandboxState(dir).exists() && !ensureServers(dir)) return 1;
    // demo-info, key-service-fault and update-feed act on the data folder as a whole, so they are
    // handled before --server is resolved.
    if (verb == "demo-info") return AdminVerbs::demoInfo(dir, opt("address"), std::cout, std::cerr);
    if (verb == "key-service-fault") {
      const int seconds = number("seconds", KeyServiceFault::kDefaultSlowSeconds);
      // --seconds is parsed even when the mode is not slow. A negative or malformed value is still
      // refused.
      if (opt("mode").empty() || !KeyServiceFault::modeNamed(opt("mode")) || seconds < 0) return usage();
      return AdminVerbs::keyServiceFault(dir, opt("mode"), seconds, std::cout, std::cerr);
    }
    if (verb == "update-feed") {
      if (opt("mode").empty()) return usage();
      return AdminVerbs::updateFeed(dir, opt("mode"), std::cout, std::cerr);
    }
    // An unknown --server name yields no server and leads to usage.
    const auto server = ListedServer::byName(dir, opt("server"));
    if (!server) return usage();
    const std::filesystem::path& folder = server->folder;
    if (verb == "lot-fault") {
      if (opt("mode").empty()) return usage();
      return AdminVerbs::lotFault(folder, opt("mode"), std::cout, std::cerr);
    }
    if (verb == "deposit-fault") {
      if (opt("mode").empty()) return usage();
      return AdminVerbs::depositFault(folder, opt("mode"), opt("event"), opt("participant"), std::cout,
                                      std::cerr);
    }
    if (verb == "issue-participant") return AdminVerbs::issueParticipant(folder, std::cout, std::cerr);
    if (verb == "issue-lot-codes") {
      if (opt("event").empty()) return usage();
      // Without --count one lot code is issued.
      return AdminVerbs::issueLotCodes(folder, opt("event"), number("count", 1), std::cout, std::cerr);
    }
    if (verb == "deposit") {
      if (opt("event").empty() || opt("participant").empty()) return usage();
      return AdminVerbs::deposit(folder, opt("event"), opt("participant"), std::cout, std::cerr);
    }
    if (verb == "open" || verb == "close" || verb == "finish") {
      if (opt("voting").empty()) return usage();
      // Each verb maps to the status word that is stored: open to "open", close to "closed",
      // finish to "finished".
      const std::string status = verb == "open" ? "open" : verb == "close" ? "closed" : "finished";
      return AdminVerbs::setStatus(folder, opt("voting"), status, std::cout, std::cerr);
    }
    if (verb == "results") {
      if (opt("voting").empty()) return usage();
      return AdminVerbs::results(folder, opt("voting"), std::cout, std::cerr);
    }
  } catch (const std::exception& e) {
    std::cerr << "Fehler: " << e.what() << "\n";
    return 1;
  }
  // An unknown verb, for example "status", reaches this point and is treated as a usage error with
  // code 2.
  return usage();
}
