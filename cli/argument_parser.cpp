// SPDX-License-Identifier: GPL-3.0-or-later
#include "argument_parser.h"

#include "cli_error.h"

namespace zelvor::cli {

ArgumentParser::ArgumentParser(std::set<std::string> valueOptions, std::set<std::string> flags)
    : valueOptions_(std::move(valueOptions)), knownFlags_(std::move(flags)) {}

// Options end at a lone "--". After it every argument, even "--json", is positional.
void ArgumentParser::parse(const std::vector<std::string>& args) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An argument that does not start with "--" is positional, except one that starts with a
    // single dash. For example, "-x" is refused while a lone "-" stays positional.
    if (optionsEnded || arg.size() < 2 || arg.rfind("--", 0) != 0) {
      if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && arg != "-")
        throw CliError(ExitStatus::usage, "Unbekannte Option: " + arg);
      positionals_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The name is everything before the first '=', so "--event=E" gives the name "--event" and the
    // value "E".
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (knownFlags_.count(name)) {
      if (eq != std::string::npos)
        throw CliError(ExitStatus::usage, "Die Option " + name + " nimmt keinen Wert.");
      flags_.insert(name);
      continue;
    }
    if (!valueOptions_.count(name)) throw CliError(ExitStatus::usage, "Unbekannte Option: " + name);
    if (eq != std::string::npos) {
      values_[name].push_back(arg.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      values_[name].push_back(args[++i]);
    } else {
      throw CliError(ExitStatus::usage, "Die Option " + name + " braucht einen Wert.");
    }
  }
}

// Repeated options are all stored and this returns the last one, so "--event A --event B" gives
// "B".
std::optional<std::string> ArgumentParser::value(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> ArgumentParser::values(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace zelvor::cli
