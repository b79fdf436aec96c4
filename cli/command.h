// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One command of zelvor-cli: its name, its help and what it does. The options every command
// takes (--profile, --password-fd, --json, --yes, --verbose, --help) are added by main.
#include <set>
#include <string>

#include "exit_status.h"

namespace zelvor::cli {

class ArgumentParser;
class CliSession;

class Command {
 public:
  virtual ~Command() = default;

  virtual std::string name() const = 0;
  // The call after "zelvor-cli", e.g. "redeem LOTCODE [--event E]".
  virtual std::string synopsis() const = 0;
  // What it does, in a few German lines.
  virtual std::string description() const = 0;
  // Its own options ("--event", …) and their help lines.
  virtual std::set<std::string> valueOptions() const { return {}; }
  virtual std::set<std::string> flags() const { return {}; }
  virtual std::string optionHelp() const { return ""; }
  // How many positional arguments it takes.
  virtual size_t minArguments() const { return 0; }
  virtual size_t maxArguments() const { return 0; }

  // Runs; a refusal or failure is thrown as CliError.
  virtual ExitStatus run(CliSession& session, const ArgumentParser& args) = 0;
};

}  // namespace zelvor::cli
