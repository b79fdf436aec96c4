// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/markdown_to_html.h"

#include <gtest/gtest.h>

namespace zelvor {
namespace {

TEST(MarkdownToHtml, CommonMarkBlocksAndTrailingLineBreak) {
  // The heading and the paragraph each end in a newline and one more newline follows the whole
  // output, so the empty input yields that single newline alone.
  EXPECT_EQ(markdownToHtml("# Titel\n\nEin *Satz*."), "<h1>Titel</h1>\n<p>Ein <em>Satz</em>.</p>\n\n");
  EXPECT_EQ(markdownToHtml(""), "\n");
}

TEST(MarkdownToHtml, RawInlineHtmlIsKept) {
  const std::string html = markdownToHtml("Vor <span class=\"h1\">rot</span> <!-- c --> nach");
  // Each fragment is searched on its own and the whole output is printed on failure, so markup
  // around the span and the comment does not affect the check.
  EXPECT_NE(html.find("<span class=\"h1\">rot</span>"), std::string::npos) << html;
  EXPECT_NE(html.find("<!-- c -->"), std::string::npos) << html;
  // Block HTML (the renderer must keep it harmless) passes through as well.
  EXPECT_NE(markdownToHtml("<script>alert(1)</script>\n").find("<script>alert(1)</script>"),
            std::string::npos);
}

TEST(MarkdownToHtml, LinksAndLists) {
  const std::string html = markdownToHtml("- [Seite](https://example.org/a?b=1&c=2)\n- zwei\n");
  // The ampersand in the link target comes back escaped as &amp; while the rest of the URL stays
  // as typed.
  EXPECT_NE(html.find("<a href=\"https://example.org/a?b=1&amp;c=2\">Seite</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<li>zwei</li>"), std::string::npos);
}

}  // namespace
}  // namespace zelvor
