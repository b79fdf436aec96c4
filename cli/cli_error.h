// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A refusal or failure of a command: the German message for standard error and the exit
// status. Thrown by the commands and the session, caught once in main.
#include <stdexcept>
#include <string>

#include "exit_status.h"

namespace zelvor::cli {

class CliError : public std::runtime_error {
 public:
  CliError(ExitStatus status, const std::string& message) : std::runtime_error(message), status(status) {}
  ExitStatus status;
};

}  // namespace zelvor::cli
