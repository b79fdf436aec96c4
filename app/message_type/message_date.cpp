// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/message_date.h"

#include "utils/date_time.h"
#include "utils/s_util_date.h"

namespace zelvor {

// Reads the clock at each call, so every request gets its own timestamp.
std::string messageDate() {
  return SUtilDate::convertToMessageDate(DateTime::now());
}

}  // namespace zelvor
