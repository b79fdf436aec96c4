// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/profiles_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "cli_session.h"
#include "controller/main_controller.h"
#include "objects/account.h"
#include "objects/storage/app_box.h"
#include "objects/wallet.h"

namespace zelvor::cli {

std::string ProfilesCommand::name() const { return "profiles"; }
std::string ProfilesCommand::synopsis() const { return "profiles [--json]"; }
std::string ProfilesCommand::description() const {
  return "Listet die gespeicherten Benutzerprofile, zuletzt verwendete zuerst; \"*\" markiert das\n"
         "Profil, das ohne --profile verwendet wird.";
}

ExitStatus ProfilesCommand::run(CliSession& session, const ArgumentParser& args) {
  session.openStores();
  const auto mc = session.mainController();
  const auto wallets = mc->walletsInBox();
  const auto last = mc->appBox ? mc->appBox->getValue(AppBoxEnum::lastWallet) : std::nullopt;
  const std::string lastId = last && last->isText() ? last->asText() : "";
  // The profile a command takes without --profile: the last one, else the most recent.
  std::string defaultId = wallets.empty() ? "" : CliSession::profileId(*wallets.front());
  for (const auto& w : wallets)
    if (CliSession::profileId(*w) == lastId) defaultId = lastId;
  if (args.flag("--json")) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& w : wallets)
      list.push_back({{"name", w->wallet->name},
                      {"id", CliSession::profileId(*w)},
                      {"servers", w->servers.size()},
                      {"default", CliSession::profileId(*w) == defaultId}});
    std::cout << nlohmann::json{{"profiles", list}}.dump(2) << std::endl;
    return ExitStatus::ok;
  }
  if (wallets.empty()) {
    std::cout << "Keine Benutzerprofile gespeichert." << std::endl;
    return ExitStatus::ok;
  }
  for (const auto& w : wallets)
    std::cout << (CliSession::profileId(*w) == defaultId ? "* " : "  ") << w->wallet->name << "  ("
              << CliSession::profileId(*w) << ")" << std::endl;
  return ExitStatus::ok;
}

}  // namespace zelvor::cli
