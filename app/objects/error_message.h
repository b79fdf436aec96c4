// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display form of a failed ServerResponse, as the message bar shows it: a rejection as the
// server's reason with its code, every other failure as "[ERROR]: " and the recorded text.
#include <cstdint>
#include <string>

#include "objects/server_response.h"

namespace zelvor {

class ErrorMessage {
 public:
  static constexpr const char* tag = "ErrorMessage";

  explicit ErrorMessage(ServerResponse response);

  ServerResponse response;
  std::string displayText;
  int64_t code = 0;
  std::string reason;
  std::string body;
};

}  // namespace zelvor
