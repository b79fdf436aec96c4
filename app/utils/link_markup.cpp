// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/link_markup.h"

#include <glib.h>

#include <regex>

namespace zelvor {
namespace {

std::string escaped(std::string_view text) {
  gchar* e = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string out(e);
  g_free(e);
  return out;
}

// Web addresses up to the next blank or angle bracket; e-mail addresses of the usual form.
const std::regex& linkPattern() {
  static const std::regex pattern(R"((https?://[^\s<>"]+)|([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}))");
  return pattern;
}

}  // namespace

std::string LinkMarkup::fromText(std::string_view text) {
  std::string out;
  const std::string whole(text);
  auto begin = std::sregex_iterator(whole.begin(), whole.end(), linkPattern());
  size_t done = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const auto& match = *it;
    const size_t at = static_cast<size_t>(match.position(0));
    std::string link = match.str(0);
    // A sentence's full stop or comma after an address is not part of it.
    size_t cut = link.size();
    while (cut > 0 && std::string_view(".,;:!?)").find(link[cut - 1]) != std::string_view::npos) --cut;
    const std::string trailing = link.substr(cut);
    link.resize(cut);
    out += escaped(std::string_view(whole).substr(done, at - done));
    const std::string target = match[1].matched ? link : "mailto:" + link;
    out += "<a href=\"" + escaped(target) + "\">" + escaped(link) + "</a>" + escaped(trailing);
    done = at + match.length(0);
  }
  out += escaped(std::string_view(whole).substr(done));
  return out;
}

}  // namespace zelvor
