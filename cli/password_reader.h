// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a password: one line from a file descriptor the caller opened (--password-fd N, for
// scripts), or from the terminal with echo off. Never from the command line, where every other
// user of the machine could read it. The caller wipes the text when done (wipe).
#include <optional>
#include <string>

namespace zelvor::cli {

class PasswordReader {
 public:
  // fd: the descriptor to read from; none: the terminal (/dev/tty). Throws CliError(usage)
  // when there is neither, the descriptor is not open or the input ends before a line
  // ("Kein Passwort gelesen."), CliError(failure) when it cannot be read otherwise.
  explicit PasswordReader(std::optional<int> fd) : fd_(fd) {}

  // One line without its line break; prompt goes to the terminal only.
  std::string read(const std::string& prompt) const;
  // Overwrites the text before it is released.
  static void wipe(std::string& text);

 private:
  std::string readLine(int fd) const;
  std::optional<int> fd_;
};

}  // namespace zelvor::cli
