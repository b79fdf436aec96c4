// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace zelvor::cli {

namespace {

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t sequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  // These bounds for the second byte reject overlong forms, surrogates and anything above
  // U+10FFFF; for example, E0 80 80 fails because 0x80 is below 0xA0, and ED A0 80 (U+D800) fails
  // because 0xA0 is above 0x9F.
  unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
  // C0 and C1 are left out as lead bytes because they could only encode ASCII overlong; 80 to BF
  // are continuation bytes, and F5 to FF never start a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text returns 0, so its lead byte is escaped on its own.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

void append(std::string& out, const char* format, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

}  // namespace

std::string TerminalText::escaped(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // ESC becomes "\x1B" and a tab becomes "\x09"; a line break is kept only when keepLineBreaks
      // is set.
      if ((c < 0x20 && !(keepLineBreaks && c == '\n')) || c == 0x7F)
        append(out, "\\x%02X", c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = sequenceLength(text, i);
    if (length == 0) {  // no UTF-8: a terminal might take the byte for a C1 control
      append(out, "\\x%02X", c);
      // Only the bad byte is consumed, so the next byte is examined again as a possible lead byte.
      ++i;
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append(out, "\\u%04X", static_cast<unsigned char>(text[i + 1]));  // U+0080 to U+009F
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string TerminalText::plain(std::string_view text) {
  return escaped(text, false);
}

std::string TerminalText::lines(std::string_view text) {
  return escaped(text, true);
}

std::string TerminalText::json(const nlohmann::json& document) {
  // ensure_ascii is false, so valid UTF-8 is printed unchanged, and replace turns invalid bytes
  // into U+FFFD instead of throwing.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TerminalText::lower(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes of 0x80 and above; in the C locale
  // only A to Z change.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace zelvor::cli
