// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/voting_details_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// Names the voting by both its event and its own identifier and always asks for subgroups; the
// Date is appended last, at call time.
Value::Map votingDetailsRequest(const std::string& eventId, const std::string& votingId) {
  return Value::Map{{"Message-Type", "voting-details-request"},
                    {"Event-Id", eventId},
                    {"Voting-Id", votingId},
                    {"Include-Subgroups", true},
                    {"Date", messageDate()}};
}

}  // namespace zelvor
