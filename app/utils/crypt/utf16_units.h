// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 text as UTF-16 code units: the form in which passwords and other texts are hashed.
// The units live in memory that is wiped when it is released, since they often hold a password.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/crypt/secure_bytes.h"

namespace zelvor {

using Utf16Units = std::vector<uint16_t, detail::WipingAllocator<uint16_t>>;

// Strict UTF-8 decoding (no overlong forms, no surrogates, nothing above U+10FFFF, no
// truncated sequences); characters above U+FFFF become surrogate pairs. Absent on malformed input.
std::optional<Utf16Units> utf16Units(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (NUL characters are allowed).
bool isValidUtf8(std::string_view bytes);

}  // namespace zelvor
