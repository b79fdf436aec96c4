// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/s_util.h"

#include <openssl/rand.h>

#include <algorithm>

#include "utils/log.h"

namespace zelvor {

std::string SUtil::createUuid() {
  unsigned char b[16];
  // RAND_bytes returns 1 only on success; the empty result lets callers tell failure apart.
  if (RAND_bytes(b, sizeof b) != 1) {
    Log::e(tag, "createUuid: random source failed");
    return {};
  }
  return uuidV4(b);
}

std::string SUtil::uuidV4(std::span<const unsigned char, 16> random) {
  unsigned char b[16];
  std::copy(random.begin(), random.end(), b);
  // Byte 6's high nibble becomes 4, and byte 8's top two bits become binary 10.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping: 32 hex digits plus 4
    // hyphens make 36.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace zelvor
