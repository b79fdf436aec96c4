// SPDX-License-Identifier: GPL-3.0-or-later
// zelvor-cli: Zelvor Vote without a screen, on the same core, data folder and stores as the
// desktop client.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "argument_parser.h"
#include "cli_error.h"
#include "cli_session.h"
#include "command_table.h"
#include "terminal_text.h"
#include "utils/asset_files.h"
#include "utils/log.h"

using namespace zelvor;
using namespace zelvor::cli;

namespace {

// The bundle's assets (the server list file) lie beside the program, as beside the launcher.
void findAssets() {
  std::error_code ec;
  // The program's own path comes from /proc/self/exe; if it cannot be read, the asset folder is
  // left as it is.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const auto assets = self.parent_path() / "data" / "assets";
  // The folder is set only when it exists as a directory.
  if (std::filesystem::is_directory(assets, ec)) AssetFiles::setFolder(assets.string());
}

// Standard output carries the commands' answers only: log lines go to standard error, and
// only when asked for.
void routeLog(bool verbose) {
  Log::setDebugEnabled(verbose);
  // When verbose is off the sink drops every line, so logging never writes to standard output or
  // standard error.
  Log::setSink([verbose](Log::Level, const std::string& line) {
    if (verbose) std::cerr << line << std::endl;
  });
}

int usageError(const std::string& message, const std::string& usage) {
  std::cerr << "zelvor-cli: " << TerminalText::lines(message) << "\n" << usage << std::endl;
  return code(ExitStatus::usage);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool verbose = false;
  // --verbose is found by scanning all arguments before parsing, so logging is set up even when
  // the parse fails later.
  for (const auto& a : args) verbose = verbose || a == "--verbose";
  routeLog(verbose);
  findAssets();

  const CommandTable table;
  const std::string shortUsage = "Aufruf: zelvor-cli BEFEHL [ARGUMENTE] [OPTIONEN]; zelvor-cli --help";
  if (args.empty()) return usageError("Kein Befehl angegeben.", shortUsage);
  // The overall help works only as the first argument; a --help after a command is handled below.
  if (args[0] == "--help" || args[0] == "help") {
    std::cout << table.overallHelp();
    return code(ExitStatus::ok);
  }
  const Command* command = table.find(args[0]);
  if (!command) return usageError("Unbekannter Befehl: " + args[0], shortUsage);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // --help after a command is checked before parsing, so it prints that command's help even when
  // the other arguments are invalid.
  for (const auto& a : rest)
    if (a == "--help") {
      std::cout << CommandTable::commandHelp(*command);
      return code(ExitStatus::ok);
    }

  auto valueOptions = command->valueOptions;
  // merge moves into the set only the common entries it does not already hold, so the parser
  // accepts the union of both sets.
  valueOptions.merge(CommandTable::commonValueOptions());
  auto flags = command->flags;
  flags.merge(CommandTable::commonFlags());
  ArgumentParser parser(valueOptions, flags);
  const std::string usage = "Aufruf: zelvor-cli " + command->synopsis;
  try {
    parser.parse(rest);
    const size_t n = parser.positionals().size();
    // The number of positional arguments is checked against the command's bounds before a session
    // is created.
    if (n < command->minArguments) return usageError("Es fehlt ein Argument.", usage);
    if (n > command->maxArguments) return usageError("Zu viele Argumente.", usage);
  } catch (const CliError& e) {
    return usageError(e.what(), usage);
  }

  try {
    // The session is built inside the try, so a CliError from its constructor exits with that
    // error's status too.
    CliSession session(parser);
    return code(command->run(session, parser));
  } catch (const CliError& e) {
    std::cerr << "zelvor-cli: " << TerminalText::lines(e.what()) << std::endl;
    // The usage line is repeated only for usage errors.
    if (e.status == ExitStatus::usage) std::cerr << usage << std::endl;
    return code(e.status);
  } catch (const std::exception& e) {
    std::cerr << "zelvor-cli: Unerwarteter Fehler: " << TerminalText::lines(e.what()) << std::endl;
    return code(ExitStatus::failure);
  }
}
