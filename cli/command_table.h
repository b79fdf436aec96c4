// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command of zelvor-cli in the order the overall help lists them, and the help texts.
#include <set>
#include <string>
#include <vector>

#include "command.h"

namespace zelvor::cli {

class CommandTable {
 public:
  CommandTable();

  const std::vector<Command>& commands() const { return commands_; }
  // nullptr when there is no command of that name.
  const Command* find(const std::string& name) const;

  // The help of the whole program and of one command (both on standard output).
  std::string overallHelp() const;
  static std::string commandHelp(const Command& command);
  // The options every command takes besides its own.
  static std::set<std::string> commonValueOptions() { return {"--profile", "--password-fd"}; }
  static std::set<std::string> commonFlags() { return {"--help", "--verbose", "--yes"}; }

 private:
  std::vector<Command> commands_;
};

}  // namespace zelvor::cli
