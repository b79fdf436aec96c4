// SPDX-License-Identifier: GPL-3.0-or-later
#include "password_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli_error.h"
#include "terminal_echo_guard.h"
#include "utils/crypt/secure_bytes.h"

namespace zelvor::cli {

void PasswordReader::wipe(std::string& text) {
  detail::secureWipe(text.data(), text.size());
  text.clear();
}

std::string PasswordReader::readLine(int fd) const {
  // Byte by byte: a second password (a repeat, an imported file's) follows on the same line
  // source and must not be swallowed by a buffer.
  std::string line;
  line.reserve(1024);  // no reallocation leaves a copy of the secret behind
  bool anything = false;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 0) break;
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      wipe(line);
      if (error == EBADF)
        throw CliError(ExitStatus::usage, "--password-fd " + std::to_string(fd) +
                                              " ist kein zum Lesen geöffneter Dateideskriptor.");
      throw CliError(ExitStatus::failure, "Das Passwort konnte nicht gelesen werden.");
    }
    anything = true;
    if (c == '\n') break;
    line.push_back(c);
  }
  // End of input before anything came (an empty pipe, Ctrl-D): no password was given, which is
  // not the same as a wrong one.
  if (!anything) throw CliError(ExitStatus::usage, "Kein Passwort gelesen.");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string PasswordReader::read(const std::string& prompt) const {
  if (fd_) return readLine(*fd_);
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0)
    throw CliError(ExitStatus::usage,
                   "Kein Terminal für die Passworteingabe: gib das Passwort über --password-fd N ein.");
  std::string line;
  try {
    const TerminalEchoGuard silent(tty);
    (void)!::write(tty, prompt.data(), prompt.size());
    line = readLine(tty);
  } catch (...) {
    ::close(tty);
    throw;
  }
  ::close(tty);
  return line;
}

}  // namespace zelvor::cli
