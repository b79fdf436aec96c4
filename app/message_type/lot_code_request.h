// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request for a lot code an organiser deposited for the profile.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map lotCodeRequest(const std::string& eventId);

}  // namespace zelvor
