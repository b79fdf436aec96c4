// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_dialogs.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "terminal_text.h"

namespace zelvor::cli {

namespace {

// The core's questions may quote a server's words: their own line breaks stay, nothing else.
std::string shown(const std::string& text) {
  // Line breaks stay as they are; every other control character, and any byte that is not UTF-8,
  // is printed as an escape.
  return TerminalText::lines(text);
}

}  // namespace

Task<void> TerminalDialogs::alert(std::string title, std::string message, std::string okText) {
  // There is no button on a terminal, so okText goes unused; an alert never waits for input.
  static_cast<void>(okText);
  if (!title.empty()) std::cerr << shown(title) << "\n";
  std::cerr << shown(message) << std::endl;
  co_return;
}

Task<bool> TerminalDialogs::confirm(std::string title, std::string message, std::string okText,
                                    std::string cancelText, bool destructive) {
  // A destructive question is asked no differently from any other.
  static_cast<void>(destructive);
  if (!title.empty()) std::cerr << shown(title) << "\n";
  std::cerr << shown(message) << "\n";
  // With --yes the question is answered with the ok word, and that word is shown, so the output
  // records what was assumed; declined_ stays false.
  if (assumeYes_) {
    std::cerr << "(--yes: " << okText << ")" << std::endl;
    co_return true;
  }
  // If standard input is not a terminal, nobody can answer, so this counts as declined.
  if (!::isatty(STDIN_FILENO)) {
    std::cerr << "Keine Rückfrage möglich (kein Terminal); mit --yes bestätigen." << std::endl;
    declined_ = true;
    co_return false;
  }
  std::cerr << "[" << okText << "/" << cancelText << "]: " << std::flush;
  std::string answer;
  // At end of input getline leaves the answer empty, which counts as "no".
  std::getline(std::cin, answer);
  answer = TerminalText::lower(answer);
  // Accepted answers are "ja", "j" or the ok word itself, ignoring ASCII case; for okText
  // "Senden", "SENDEN" is accepted too, and any other answer is a no.
  const bool yes = answer == "ja" || answer == "j" || answer == TerminalText::lower(okText);
  if (!yes) {
    declined_ = true;
    co_return false;
  }
  co_return true;
}

}  // namespace zelvor::cli
