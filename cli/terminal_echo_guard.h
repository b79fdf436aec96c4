// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the terminal's echo off for a password prompt and back on when it goes out of scope.
// A signal that ends or stops the process meanwhile (Ctrl-C, Ctrl-\, Ctrl-Z, SIGTERM, SIGHUP)
// must not leave the shell without echo: while the guard lives, those signals first put the
// saved settings back and then take their default action. After a stop (SIGTSTP) and SIGCONT
// the echo goes off again and the prompt keeps reading.
#include <termios.h>

namespace zelvor::cli {

class TerminalEchoGuard {
 public:
  // fd: the open terminal. Does nothing when fd is no terminal.
  explicit TerminalEchoGuard(int fd);
  ~TerminalEchoGuard();
  TerminalEchoGuard(const TerminalEchoGuard&) = delete;
  TerminalEchoGuard& operator=(const TerminalEchoGuard&) = delete;

 private:
  static void onSignal(int signal);
  bool active_ = false;
};

}  // namespace zelvor::cli
