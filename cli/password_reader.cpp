// SPDX-License-Identifier: GPL-3.0-or-later
#include "password_reader.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "cli_error.h"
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
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      wipe(line);
      throw CliError(ExitStatus::failure, "Das Passwort konnte nicht gelesen werden.");
    }
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string PasswordReader::read(const std::string& prompt) const {
  if (fd_) return readLine(*fd_);
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0)
    throw CliError(ExitStatus::usage,
                   "Kein Terminal für die Passworteingabe: gib das Passwort über --password-fd N ein.");
  // Echo goes off before the prompt shows, so nothing typed in answer to it is ever echoed;
  // what was typed before the prompt is dropped (TCSAFLUSH), as getpass does.
  termios before{};
  const bool isTerminal = ::tcgetattr(tty, &before) == 0;
  if (isTerminal) {
    termios silent = before;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &silent);
  }
  (void)!::write(tty, prompt.data(), prompt.size());
  std::string line;
  try {
    line = readLine(tty);
  } catch (...) {
    if (isTerminal) ::tcsetattr(tty, TCSADRAIN, &before);
    ::close(tty);
    throw;
  }
  if (isTerminal) ::tcsetattr(tty, TCSADRAIN, &before);
  ::close(tty);
  return line;
}

}  // namespace zelvor::cli
