// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Short codes may carry a lot code in front of an "@" ("LOTCODE@server/event"), and lot codes
// are secrets. Every log line that shows a short code, or a link that may carry one, passes it
// through ShortCodeMask::forLog first.
#include <string>
#include <string_view>

namespace zelvor {

class ShortCodeMask {
 public:
  static constexpr const char* kMask = "***";

  // The text with everything before its last "@" replaced by "***": "1234-5678@srv/ev" gives
  // "***@srv/ev", and a link "zelvor-vote://join?c=1234@srv/ev" gives "***@srv/ev". The
  // percent-encoded forms "%40" and "%2540" count as an "@" too, so an encoded link shows no
  // lot code either. A text without any of them carries no lot code and stays as it is.
  static std::string forLog(std::string_view text);
};

}  // namespace zelvor
