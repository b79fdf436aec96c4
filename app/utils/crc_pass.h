// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check digits of a lot code: its last characters repeat the last decimal digits of the
// CRC-32 over the rest of the code.
#include <cstdint>
#include <string_view>

namespace zelvor {

// Whether entry is a complete code of length characters (Unicode code points, separators
// included) whose last crcLength characters equal the last crcLength characters of the decimal
// CRC-32 (zlib's, ISO-HDLC) of the UTF-8 bytes of all its characters but the last. False for an
// empty entry, a length of 0, another length, crcLength <= 0, and a crcLength that no decimal
// CRC can meet. The entry is never logged.
bool crcPass(int64_t crcLength, int64_t length, std::string_view entry);

}  // namespace zelvor
