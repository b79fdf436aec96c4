// SPDX-License-Identifier: GPL-3.0-or-later
// Short codes as organisers hand them out: every form with and without a lot code, what makes a
// code invalid (no server named, empty parts, a host that is none), and how a code is written
// into a log line (the lot code masked).
#include "objects/short_code.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "utils/short_code_mask.h"

namespace zelvor {
namespace {

TEST(ShortCodeParsing, FormsAndEdgeCases) {
  const struct {
    const char* text;
    const char* serverCode;
    const char* serverUrl;
    const char* eventCode;
    const char* lotCode;
  } cases[] = {
      // short new form, long new form, old form
      {"sandbox/mv-2025", "sandbox", "", "#mv-2025", ""},
      {"vote.example.org/tsv/amv-2025", "", "https://vote.example.org", "tsv/amv-2025", ""},
      {"localhost:8443/tsv/amv-2025", "", "https://localhost:8443", "tsv/amv-2025", ""},
      {"mv-2025.sandbox", "sandbox", "", "#mv-2025", ""},
      {"mv-2025.sandbox.extra", "sandbox", "", "#mv-2025", ""},  // further pieces ignored
      // with a lot code; blanks around the code are ignored
      {"  AB12-CD34@sandbox/mv-2025 \n", "sandbox", "", "#mv-2025", "AB12-CD34"},
      {"AB12@x@sandbox/mv-2025", "sandbox", "", "#mv-2025", "AB12"},  // pieces between ignored
      {"@sandbox/mv-2025", "sandbox", "", "#mv-2025", ""},             // empty lot code
      {"AB12@vote.example.org/tsv/amv-2025", "", "https://vote.example.org", "tsv/amv-2025", "AB12"},
      // invalid: no server named
      {"AB12@", "", "", "", "AB12"},
      {"", "", "", "", ""},
      {"justtext", "", "", "", ""},
      {"a/b/c/d", "", "", "", ""},
      {"AB12@a/b/c/d", "", "", "", "AB12"},
      // empty parts name nothing
      {"/mv-2025", "", "", "", ""},
      {"sandbox/", "", "", "", ""},
      {".sandbox", "", "", "", ""},
      {"mv-2025.", "", "", "", ""},
      {"vote.example.org//amv", "", "", "", ""},
      // a host that is none: a code cannot point a request anywhere else
      {"evil.example.org:99999/tsv/amv", "", "", "", ""},
      {"evil.example.org:/tsv/amv", "", "", "", ""},
      {"user:pw:1/tsv/amv", "", "", "", ""},
      {"exa mple.org/tsv/amv", "", "", "", ""},
      {"-bad.org/tsv/amv", "", "", "", ""},
      {"bad..org/tsv/amv", "", "", "", ""},
      {"exa%2Fmple.org/tsv/amv", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const ShortCode code(c.text);
    EXPECT_EQ(code.serverCode, c.serverCode);
    EXPECT_EQ(code.serverUrl, c.serverUrl);
    EXPECT_EQ(code.eventCode, c.eventCode);
    EXPECT_EQ(code.lotCode, c.lotCode);
    EXPECT_EQ(code.namesServer(), *c.serverCode || *c.serverUrl);
  }
  // The old form and the short new form name the same event on the same server.
  EXPECT_EQ(ShortCode("x@mv-2025.sandbox").eventCode, ShortCode("x@sandbox/mv-2025").eventCode);
  EXPECT_EQ(ShortCode("x@mv-2025.sandbox").serverCode, ShortCode("x@sandbox/mv-2025").serverCode);
}

TEST(ShortCodeParsing, HostRule) {
  for (const char* good : {"localhost", "localhost:1", "vote.example.org", "a-b.c:65535", "127.0.0.1:8443"})
    EXPECT_TRUE(ShortCode::validHost(good)) << good;
  const std::string longLabel(64, 'a');
  for (const char* bad : {"", ":80", "host:0", "host:65536", "host:8a", "ho_st", "a..b", ".a", "a.", "-a.b",
                          "a-.b", "host:", "h@st", "h/st", longLabel.c_str()})
    EXPECT_FALSE(ShortCode::validHost(bad)) << bad;
}

TEST(ShortCodeParsing, LogLinesNeverCarryTheLotCode) {
  EXPECT_EQ(ShortCodeMask::forLog("AB12-CD34@sandbox/mv-2025"), "***@sandbox/mv-2025");
  EXPECT_EQ(ShortCodeMask::forLog("a@b@sandbox/mv"), "***@sandbox/mv");
  EXPECT_EQ(ShortCodeMask::forLog("sandbox/mv-2025"), "sandbox/mv-2025");
  test::LogCapture log;
  const ShortCode code("GEHEIM-4711@sandbox/mv-2025");
  EXPECT_EQ(code.lotCode, "GEHEIM-4711");
  EXPECT_FALSE(log.contains("GEHEIM-4711"));
  EXPECT_TRUE(log.contains("Neue Schreibweise kurz; serverCode:sandbox, eventCode:#mv-2025"));
}

}  // namespace
}  // namespace zelvor
