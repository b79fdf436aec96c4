// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

namespace zelvor::cli {

namespace {

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

}  // namespace

Task<void> TerminalDialogs::alert(std::string title, std::string message, std::string okText) {
  static_cast<void>(okText);
  if (!title.empty()) std::cerr << oneLine(title) << "\n";
  std::cerr << oneLine(message) << std::endl;
  co_return;
}

Task<bool> TerminalDialogs::confirm(std::string title, std::string message, std::string okText,
                                    std::string cancelText, bool destructive) {
  static_cast<void>(destructive);
  if (!title.empty()) std::cerr << oneLine(title) << "\n";
  std::cerr << oneLine(message) << "\n";
  if (assumeYes_) {
    std::cerr << "(--yes: " << okText << ")" << std::endl;
    co_return true;
  }
  if (!::isatty(STDIN_FILENO)) {
    std::cerr << "Keine Rückfrage möglich (kein Terminal); mit --yes bestätigen." << std::endl;
    declined_ = true;
    co_return false;
  }
  std::cerr << "[" << okText << "/" << cancelText << "]: " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  answer = lower(answer);
  const bool yes = answer == "ja" || answer == "j" || answer == lower(okText);
  if (!yes) {
    declined_ = true;
    co_return false;
  }
  co_return true;
}

}  // namespace zelvor::cli
