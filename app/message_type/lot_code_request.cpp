// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/lot_code_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// Type, Event-Id as given, and a Date taken at call time.
Value::Map lotCodeRequest(const std::string& eventId) {
  return Value::Map{{"Message-Type", "lot-code-request"}, {"Event-Id", eventId}, {"Date", messageDate()}};
}

}  // namespace zelvor
