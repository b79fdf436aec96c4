// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LinkMarkup: a plain text as Pango markup in which web addresses (http://, https://) and e-mail
// addresses are links (e-mail as mailto:). Everything else is escaped, so a text from outside
// cannot add markup of its own.
#include <string>
#include <string_view>

namespace zelvor {

class LinkMarkup {
 public:
  static std::string fromText(std::string_view text);
};

}  // namespace zelvor
