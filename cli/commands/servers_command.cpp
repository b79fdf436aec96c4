// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "controller/controller_registry.h"
#include "objects/api_server.h"
#include "objects/wallet.h"
#include "terminal_text.h"
#include "ui/api_server/api_server_controller.h"

namespace zelvor::cli {

namespace {

// The profile is unlocked first because its wallet decides, for each listed server, whether the
// profile already holds credentials there.
ExitStatus run(CliSession& session, const ArgumentParser& args) {
  const auto wallet = session.unlockProfile();
  // The desktop's server-selection controller builds the list; it is put into the
  // ControllerRegistry and used through the pointer that put returns.
  auto controller = ControllerRegistry::instance().put(std::make_shared<ApiServerController>());
  Task<void> list = controller->_createServerList();
  // The task runs to its end here, so controller->servers is read only after the list has been
  // built.
  CliSession::run(std::move(list));
  std::string current;
  // A CliError from currentServerUrl is swallowed: current then stays empty, and the empty check
  // below marks no server as current.
  try {
    current = session.currentServerUrl();
  } catch (const CliError&) {
  }
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& server : controller->servers) {
    // "held" means the wallet has a server with this URL; only then is the account count read, and
    // for other servers the JSON shows 0 and the text shows nothing.
    const bool held = wallet->getServerByUrl(server->serverUrl) != nullptr;
    const bool isCurrent = !current.empty() && ApiServer::sameUrl(current, server->serverUrl);
    if (args.flag("--json")) {
      entries.push_back({{"url", server->serverUrl},
                         {"shortCode", server->shortCode},
                         {"connected", held},
                         {"current", isCurrent},
                         {"accounts", held ? server->accounts->size() : 0}});
      // In JSON mode nothing is printed per server; the whole array is written once after the
      // loop.
      continue;
    }
    std::cout << (isCurrent ? "* " : "  ") << TerminalText::plain(server->serverUrl);
    if (!server->shortCode.empty()) std::cout << "  [" << TerminalText::plain(server->shortCode) << "]";
    if (held) std::cout << "  verbunden, Zugänge: " << server->accounts->size();
    std::cout << std::endl;
  }
  if (args.flag("--json")) std::cout << TerminalText::json({{"servers", entries}}) << std::endl;
  // The notice for an empty list appears only in text mode; JSON mode prints an empty servers
  // array instead.
  if (controller->servers.empty() && !args.flag("--json")) std::cout << "Keine Server bekannt." << std::endl;
  return ExitStatus::ok;
}

}  // namespace

Command serversCommand() {
  return {
      .name = "servers",
      .synopsis = "servers [--json]",
      .description =
          "Listet die Server des Profils (mit der Zahl seiner Zugänge dort) und die Server, die die\n"
          "Serverliste anbietet, wie die Serverauswahl des Desktop-Clients. \"*\" markiert den Server,\n"
          "den die folgenden Befehle verwenden.",
      .flags = {"--json"},
      .run = run,
  };
}

}  // namespace zelvor::cli
