// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_echo_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace zelvor::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// What the handler needs, set before it is installed; it reads them only (async-signal-safe).
int gTerminal = -1;
termios gBefore{};
termios gSilent{};
struct sigaction gPrevious[std::size(kSignals)];

}  // namespace

void TerminalEchoGuard::onSignal(int signal) {
  // Only async-signal-safe calls: tcsetattr, sigaction, sigprocmask, raise.
  const int savedErrno = errno;
  ::tcsetattr(gTerminal, TCSANOW, &gBefore);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  struct sigaction mine {};
  ::sigaction(signal, &fallback, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Back here only after a stop and SIGCONT: the prompt is still waiting, so silent again.
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(signal, &mine, nullptr);
  ::tcsetattr(gTerminal, TCSANOW, &gSilent);
  errno = savedErrno;
}

TerminalEchoGuard::TerminalEchoGuard(int fd) {
  if (::tcgetattr(fd, &gBefore) != 0) return;
  gTerminal = fd;
  gSilent = gBefore;
  gSilent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  gSilent.c_lflag |= ECHONL;
  struct sigaction handler {};
  handler.sa_handler = onSignal;
  sigemptyset(&handler.sa_mask);
  for (const int s : kSignals) sigaddset(&handler.sa_mask, s);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
    // A signal the caller ignores (nohup, a job control-less shell) stays ignored.
    if (gPrevious[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &handler, nullptr);
  }
  active_ = true;
  // Echo goes off before the prompt shows, so nothing typed in answer to it is ever echoed;
  // what was typed before the prompt is dropped (TCSAFLUSH), as getpass does.
  ::tcsetattr(fd, TCSAFLUSH, &gSilent);
}

TerminalEchoGuard::~TerminalEchoGuard() {
  if (!active_) return;
  ::tcsetattr(gTerminal, TCSADRAIN, &gBefore);
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  gTerminal = -1;
}

}  // namespace zelvor::cli
