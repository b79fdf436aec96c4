// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One command of zelvor-cli: its name, its help and what it does. The options every command
// takes (--profile, --password-fd, --yes, --verbose, --help) are added by main. A command is a
// description plus one function, so a new command is one file and one line in the table.
#include <set>
#include <string>

#include "exit_status.h"

namespace zelvor::cli {

class ArgumentParser;
class CliSession;

struct Command {
  std::string name;
  // The call after "zelvor-cli", e.g. "redeem LOTCODE [--event E]".
  std::string synopsis;
  // What it does, in a few German lines.
  std::string description{};
  // Its own options ("--event", …) and flags ("--json", …), and the help lines of those that
  // the table does not describe for every command alike.
  std::set<std::string> valueOptions{};
  std::set<std::string> flags{};
  std::string optionHelp{};
  // How many positional arguments it takes. (Every member has a default, so a description names
  // only what it sets.)
  size_t minArguments = 0;
  size_t maxArguments = 0;
  // Runs; a refusal or failure is thrown as CliError.
  ExitStatus (*run)(CliSession& session, const ArgumentParser& args) = nullptr;
};

}  // namespace zelvor::cli
