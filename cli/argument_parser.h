// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arguments of one command: positional values, options with a value ("--event E" or
// "--event=E", repeatable) and flags ("--json"). Hand-written: no argument library is among
// the project's Debian packages, and the rules needed here fit in a page.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zelvor::cli {

class ArgumentParser {
 public:
  // The options a command accepts, with their leading "--".
  ArgumentParser(std::set<std::string> valueOptions, std::set<std::string> flags);

  // Parses; throws CliError(usage) for an unknown option or a missing value.
  void parse(const std::vector<std::string>& args);

  const std::vector<std::string>& positionals() const { return positionals_; }
  bool flag(const std::string& name) const { return flags_.count(name) != 0; }
  // The last value given for the option.
  std::optional<std::string> value(const std::string& name) const;
  // Every value given for the option, in order.
  std::vector<std::string> values(const std::string& name) const;

 private:
  std::set<std::string> valueOptions_;
  std::set<std::string> knownFlags_;
  std::vector<std::string> positionals_;
  std::set<std::string> flags_;
  std::map<std::string, std::vector<std::string>> values_;
};

}  // namespace zelvor::cli
