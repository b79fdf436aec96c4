// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/crc_pass.h"

#include <zlib.h>

#include <string>
#include <vector>

#include "utils/log.h"
#include "utils/utf8.h"

namespace zelvor {

bool crcPass(int64_t crcLength, int64_t length, std::string_view entry) {
  static constexpr const char* tag = "crcPass";
  // Byte offset where each character starts (plus the end), so characters are cut whole.
  std::vector<size_t> starts;
  for (size_t i = 0; i < entry.size();) {
    starts.push_back(i);
    utf8::decode(entry, i);
  }
  const auto count = static_cast<int64_t>(starts.size());
  starts.push_back(entry.size());
  Log::d(tag, "entry length: " + std::to_string(count) + "; code length: " + std::to_string(length));
  if (count == 0 || length <= 0 || count != length || crcLength <= 0) return false;

  const size_t bodyEnd = starts[static_cast<size_t>(count - 1)];
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(entry.data()),
                          static_cast<uInt>(bodyEnd));
  const std::string digits = std::to_string(static_cast<uint32_t>(crc));
  // More check characters than the CRC has digits, or than the code has characters: no entry meets it.
  if (crcLength > static_cast<int64_t>(digits.size()) || crcLength > count) return false;

  const size_t tailStart = starts[static_cast<size_t>(count - crcLength)];
  const bool pass = entry.substr(tailStart) == std::string_view(digits).substr(digits.size() - crcLength);
  if (pass) Log::d(tag, "crcVal: true");
  return pass;
}

}  // namespace zelvor
