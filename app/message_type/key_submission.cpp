// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/key_submission.h"

#include "message_type/message_date.h"

namespace zelvor {

Value::Map keySubmission(const std::optional<std::string>& credentialEncrypted,
                         const std::optional<std::string>& eventId) {
  Value::Map map{{"Message-Type", "key-submission"}};
  // Credential~ is set only when the caller has an encrypted credential; otherwise the map has no
  // such key at all.
  if (credentialEncrypted) map.set("Credential~", *credentialEncrypted);
  // An empty event identifier names no event.
  if (eventId && !eventId->empty()) {
    map.set("Event-Id", *eventId);
  } else {
    // Event-Id and Date exclude each other, so the map carries exactly one of them; e.g. an
    // eventId of "" gives a Date.
    map.set("Date", messageDate());
  }
  return map;
}

}  // namespace zelvor
