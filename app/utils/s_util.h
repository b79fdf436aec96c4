// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Identifier helper.
#include <span>
#include <string>

namespace zelvor {

class SUtil {
 public:
  static constexpr const char* tag = "SUtil";

  // A random version 4 UUID in the 36-character form (lower-case hexadecimal), from OpenSSL's
  // cryptographic random source. Empty (with an error log line) only when that source fails.
  static std::string createUuid();
  // The 36-character form of a version 4 UUID made from 16 random bytes (version and variant
  // bits set here).
  static std::string uuidV4(std::span<const unsigned char, 16> random);
};

}  // namespace zelvor
