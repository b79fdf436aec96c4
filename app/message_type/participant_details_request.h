// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request for what the server holds about a participant (its public keys).
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map participantDetailsRequest(const std::string& participantId);

}  // namespace zelvor
