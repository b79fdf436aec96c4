// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small UTF-8 helpers shared by the text utilities and the YAML writer, on top of GLib's
// decoding.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvor::utf8 {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point at s[i] and advances i past it. Malformed input (overlong forms,
// surrogates, values beyond U+10FFFF, cut sequences) gives kInvalid and advances by one byte.
// A NUL byte is the code point U+0000 (GLib refuses it, so ASCII is handled here).
inline char32_t decode(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const gunichar c = g_utf8_get_char_validated(s.data() + i, static_cast<gssize>(s.size() - i));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
    ++i;
    return kInvalid;
  }
  i += static_cast<size_t>(g_unichar_to_utf8(c, nullptr));
  return c;
}

inline void append(std::string& out, char32_t cp) {
  char buf[6];
  out.append(buf, static_cast<size_t>(g_unichar_to_utf8(cp, buf)));
}

// True for well-formed UTF-8; NUL bytes are allowed (GLib's validation stops at them).
inline bool isValid(std::string_view s) {
  size_t from = 0;
  while (from < s.size()) {
    const size_t nul = std::min(s.find('\0', from), s.size());
    if (!g_utf8_validate_len(s.data() + from, nul - from, nullptr)) return false;
    from = nul + 1;
  }
  return true;
}

// White space as text trimming understands it: the Unicode White_Space characters and the
// byte order mark.
inline bool isWhitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

}  // namespace zelvor::utf8
