// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/lot_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// lotCodeEncrypted goes under Lot-Code~, after the Date; nothing here encrypts it, so the caller
// must pass it already encrypted.
Value::Map lotRequest(const std::string& eventId, const std::string& lotCodeEncrypted) {
  return Value::Map{{"Message-Type", "lot-request"},
                    {"Event-Id", eventId},
                    {"Date", messageDate()},
                    {"Lot-Code~", lotCodeEncrypted}};
}

}  // namespace zelvor
