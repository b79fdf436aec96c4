// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the core controllers on a terminal: a message goes to standard error, a
// question is asked on the terminal and answered with "ja" or "nein". Without a terminal a
// question is answered "no" unless --yes was given, so a script never sends what a person
// would have been asked about.
#include "platform/dialog_service.h"

namespace zelvor::cli {

class TerminalDialogs : public DialogService {
 public:
  explicit TerminalDialogs(bool assumeYes) : assumeYes_(assumeYes) {}

  Task<void> alert(std::string title, std::string message, std::string okText) override;
  Task<bool> confirm(std::string title, std::string message, std::string okText, std::string cancelText,
                     bool destructive) override;

  // Whether a question was asked and answered "no" (or could not be asked).
  bool declined() const { return declined_; }

 private:
  bool assumeYes_;
  bool declined_ = false;
};

}  // namespace zelvor::cli
