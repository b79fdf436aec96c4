// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hex helpers for the cryptography tests.
#include <string>
#include <string_view>

#include "utils/crypt/secure_bytes.h"

namespace zelvor::test {

inline Bytes fromHex(std::string_view h) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

}  // namespace zelvor::test
