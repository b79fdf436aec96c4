// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request for the events of a group.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map eventListRequest(const std::string& groupId, bool includeOpenVotings);

}  // namespace zelvor
