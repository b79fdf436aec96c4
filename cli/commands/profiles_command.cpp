// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "objects/account.h"
#include "objects/wallet.h"
#include "terminal_text.h"

namespace zelvor::cli {

namespace {

ExitStatus run(CliSession& session, const ArgumentParser& args) {
  const auto profiles = session.storedProfiles();
  const auto chosen = session.defaultProfile(profiles);
  // With no default profile the id is empty, and it is compared against each stored id to place
  // the marker.
  const std::string defaultId = chosen ? chosen->id : "";
  // JSON output always prints a list, empty when nothing is stored; the empty-store message is
  // printed only in plain text.
  if (args.flag("--json")) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, w] : profiles)
      list.push_back({{"name", w->wallet->name},
                      {"id", id},
                      {"servers", w->servers.size()},
                      {"default", id == defaultId}});
    std::cout << TerminalText::json({{"profiles", list}}) << std::endl;
    return ExitStatus::ok;
  }
  if (profiles.empty()) {
    std::cout << "Keine Benutzerprofile gespeichert." << std::endl;
    return ExitStatus::ok;
  }
  // Entries appear in the order storedProfiles returns them; the default one is prefixed with "*
  // ".
  for (const auto& [id, w] : profiles)
    std::cout << (id == defaultId ? "* " : "  ") << TerminalText::plain(w->wallet->name) << "  ("
              << TerminalText::plain(id) << ")" << std::endl;
  return ExitStatus::ok;
}

}  // namespace

Command profilesCommand() {
  return {
      .name = "profiles",
      .synopsis = "profiles [--json]",
      .description =
          "Listet die gespeicherten Benutzerprofile, zuletzt verwendete zuerst; \"*\" markiert das\n"
          "Profil, das ohne --profile verwendet wird.",
      .flags = {"--json"},
      .run = run,
  };
}

}  // namespace zelvor::cli
