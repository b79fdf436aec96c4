// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request for the votings of an event (Date comes before Event-Id here).
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map votingListRequest(const std::string& eventId);

}  // namespace zelvor
