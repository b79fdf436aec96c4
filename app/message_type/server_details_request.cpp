// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/server_details_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// Always asks for the server's events and subgroups; with no arguments, only the Date differs
// between calls.
Value::Map serverDetailsRequest() {
  return Value::Map{{"Message-Type", "server-details-request"},
                    {"Include-Events", true},
                    {"Include-Subgroups", true},
                    {"Date", messageDate()}};
}

}  // namespace zelvor
