// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/voting_list_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// Asks for votings of every status ("all"); here the Date is appended before Event-Id, unlike the
// other requests, so keep this order.
Value::Map votingListRequest(const std::string& eventId) {
  return Value::Map{{"Message-Type", "voting-list-request"},
                    {"Date", messageDate()},
                    {"Event-Id", eventId},
                    {"Voting-Status", "all"}};
}

}  // namespace zelvor
