// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/event_details_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// Three entries in this order; the Date comes from messageDate at each call, so it is the time of
// building.
Value::Map eventDetailsRequest(const std::string& eventId) {
  return Value::Map{
      {"Message-Type", "event-details-request"}, {"Event-Id", eventId}, {"Date", messageDate()}};
}

}  // namespace zelvor
