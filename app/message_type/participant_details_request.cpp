// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/participant_details_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// The participant identifier goes unchanged into Participant-Id, and the Date is the local time of
// this call.
Value::Map participantDetailsRequest(const std::string& participantId) {
  return Value::Map{{"Message-Type", "participant-details-request"},
                    {"Participant-Id", participantId},
                    {"Date", messageDate()}};
}

}  // namespace zelvor
