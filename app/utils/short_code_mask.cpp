// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/short_code_mask.h"

#include <algorithm>
#include <cctype>

namespace zelvor {

namespace {

// The end of the last occurrence of needle in text, ignoring ASCII case; npos when none.
size_t endOfLast(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t start = text.size() - needle.size() + 1; start-- > 0;) {
    bool same = true;
    for (size_t i = 0; i < needle.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[start + i])) ==
             std::tolower(static_cast<unsigned char>(needle[i]));
    if (same) return start + needle.size();
  }
  return std::string_view::npos;
}

}  // namespace

std::string ShortCodeMask::forLog(std::string_view text) {
  size_t cut = std::string_view::npos;
  size_t atLength = 0;
  for (std::string_view at : {"@", "%40", "%2540"}) {
    const size_t end = endOfLast(text, at);
    if (end == std::string_view::npos) continue;
    if (cut == std::string_view::npos || end > cut) {
      cut = end;
      atLength = at.size();
    }
  }
  if (cut == std::string_view::npos) return std::string(text);
  // Keep the "@" (in the form it was written) and what follows it.
  return std::string(kMask) + std::string(text.substr(cut - atLength));
}

}  // namespace zelvor
