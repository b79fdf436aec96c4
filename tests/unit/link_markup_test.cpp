// SPDX-License-Identifier: GPL-3.0-or-later
// Web and e-mail addresses in a plain text become links; everything else is escaped, so a text
// from outside cannot bring markup of its own.
#include "utils/link_markup.h"

#include <gtest/gtest.h>

namespace zelvor {
namespace {

TEST(LinkMarkupTest, AddressesBecomeLinksAndTheRestIsEscaped) {
  const struct {
    const char* text;
    const char* markup;
  } cases[] = {
      {"", ""},
      {"Unknown", "Unknown"},
      {"/home/jo.doe/.ZelvorClient", "/home/jo.doe/.ZelvorClient"},
      {"https://a.example/x.deb", "<a href=\"https://a.example/x.deb\">https://a.example/x.deb</a>"},
      {"see https://a.example/x.", "see <a href=\"https://a.example/x\">https://a.example/x</a>."},
      {"mail jo@a.example, please", "mail <a href=\"mailto:jo@a.example\">jo@a.example</a>, please"},
      {"<b>bold</b> & co", "&lt;b&gt;bold&lt;/b&gt; &amp; co"},
      {"https://a.example/?q=1&r=<2>",
       "<a href=\"https://a.example/?q=1&amp;r=\">https://a.example/?q=1&amp;r=</a>&lt;2&gt;"},
      {"https://a.example/\"onclick=x", "<a href=\"https://a.example/\">https://a.example/</a>&quot;onclick=x"},
      {"ftp://a.example/x", "ftp://a.example/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LinkMarkup::fromText(c.text), c.markup);
  }
}

}  // namespace
}  // namespace zelvor
