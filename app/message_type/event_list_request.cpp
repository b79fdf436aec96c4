// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/event_list_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// Voting counts are always asked for and admin info never; only whether open votings are included
// follows the caller, and the Date is taken at call time.
Value::Map eventListRequest(const std::string& groupId, bool includeOpenVotings) {
  return Value::Map{{"Message-Type", "event-list-request"}, {"Group-Id", groupId},
                    {"Include-Voting-Count", true},         {"Include-Open-Votings", includeOpenVotings},
                    {"Include-Admin-Info", false},          {"Date", messageDate()}};
}

}  // namespace zelvor
