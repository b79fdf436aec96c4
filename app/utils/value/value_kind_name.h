// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of a value in words, for failure texts: "a boolean", "an integer", "a text", "a list",
// "a map". The readers word an absent value and a real number differently, so those two words
// are given by the caller.
#include <string_view>

#include "utils/value/value.h"

namespace zelvor {

std::string_view valueKindName(const Value& v, std::string_view absent, std::string_view real);

}  // namespace zelvor
