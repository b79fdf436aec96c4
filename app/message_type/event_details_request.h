// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request for an event's data, participation figures and votings.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map eventDetailsRequest(const std::string& eventId);

}  // namespace zelvor
