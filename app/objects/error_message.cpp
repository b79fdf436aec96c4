// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/error_message.h"

#include <utility>

namespace zelvor {

ErrorMessage::ErrorMessage(ServerResponse r) : response(std::move(r)) {
  // Only a response carrying an error message fills these fields. A nonzero rejection code is
  // taken over, and the server's reason is preferred to the message: reason "Closed" with code 7
  // shows "Closed (Code: 7)".
  if (auto message = response.errorMessage()) {
    if (response.serverRejectionCode != 0) code = response.serverRejectionCode;
    reason = response.serverRejectionReason.empty() ? *message : response.serverRejectionReason;
    displayText = reason;
    if (code != 0) displayText += " (Code: " + std::to_string(code) + ")";
  }
  // The body is copied whenever there is one, whether or not the response failed.
  if (response.body) body = *response.body;
}

}  // namespace zelvor
