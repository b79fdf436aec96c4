// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Date field of request messages: local time now, offset in whole hours.
#include <string>

namespace zelvor {

std::string messageDate();

}  // namespace zelvor
