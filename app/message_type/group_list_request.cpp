// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/group_list_request.h"

#include "message_type/message_date.h"

namespace zelvor {

// Takes no input: subgroups are always included, admin info never, and the Date is the local time
// of this call.
Value::Map groupListRequest() {
  return Value::Map{{"Message-Type", "group-list-request"},
                    {"Include-Admin-Info", false},
                    {"Include-Subgroups", true},
                    {"Date", messageDate()}};
}

}  // namespace zelvor
