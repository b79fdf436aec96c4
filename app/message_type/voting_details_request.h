// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request for one voting with its options.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map votingDetailsRequest(const std::string& eventId, const std::string& votingId);

}  // namespace zelvor
