// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/markdown_to_html.h"

#include <md4c-html.h>

namespace zelvor {
namespace {
void append(const MD_CHAR* text, MD_SIZE size, void* userdata) {
  static_cast<std::string*>(userdata)->append(text, size);
}
}  // namespace

std::string markdownToHtml(const std::string& text) {
  std::string html;
  // Plain CommonMark: raw HTML (tags, comments, processing instructions, declarations, CDATA)
  // is kept as it stands.
  md_html(text.data(), static_cast<MD_SIZE>(text.size()), append, &html, MD_DIALECT_COMMONMARK, 0);
  html += "\n";
  return html;
}

}  // namespace zelvor
