// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request for a server's keys, self-description and groups.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

Value::Map serverDetailsRequest();

}  // namespace zelvor
