// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request that redeems a lot code; the code travels encrypted for the server.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map lotRequest(const std::string& eventId, const std::string& lotCodeEncrypted);

}  // namespace zelvor
