// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/crypt/utf16_units.h"

namespace zelvor {

namespace {

// Decodes one code point starting at i; returns false on malformed input.
bool nextCodePoint(std::string_view s, std::size_t& i, uint32_t& cp) {
  // The lead byte fixes the sequence length, the payload bits it carries and the smallest value
  // that length may encode; e.g. 0xE2 matches 1110xxxx, giving extra = 2, cp = 0x2 and min =
  // 0x800.
  const auto b0 = static_cast<uint8_t>(s[i]);
  int extra = 0;
  uint32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return false;
  }
  // The lead byte plus extra continuation bytes need extra + 1 bytes starting at i, so fewer than
  // that remaining means a truncated sequence.
  if (s.size() - i <= static_cast<std::size_t>(extra)) return false;  // truncated
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms (C0 80 decodes to 0, below 0x80), and surrogates and values above
  // U+10FFFF also fail; i moves only on success.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

}  // namespace

std::optional<Utf16Units> utf16Units(std::string_view utf8) {
  Utf16Units out;
  // UTF-16 never needs more units than UTF-8 has bytes, since a 4-byte sequence gives only 2
  // units, so this reserve avoids regrowth.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    if (!nextCodePoint(utf8, i, cp)) return std::nullopt;
    // U+1F600 minus 0x10000 is 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D and the low
    // unit 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(cp));
    }
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    uint32_t cp = 0;
    if (!nextCodePoint(bytes, i, cp)) return false;
  }
  return true;
}

}  // namespace zelvor
