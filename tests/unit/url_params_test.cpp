// SPDX-License-Identifier: GPL-3.0-or-later
// Deep-link texts: what UrlParams::fromString takes as the short code, and that neither its
// log lines nor ShortCodeMask ever show the lot code in front of the "@".
#include "objects/url_params.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "utils/short_code_mask.h"

namespace zelvor {
namespace {

TEST(UrlParamsTest, FromStringTakesTheShortCode) {
  const struct {
    const char* text;
    const char* shortCode;
  } cases[] = {
      // the query's c, the web address's route fragment dropped
      {"https://vote.example/?c=AB12#/", "AB12"},
      {"https://vote.example/?c=AB12%23/", "AB12"},
      // form decoding: %20 and + are spaces, other escapes their bytes
      {"https://vote.example/?c=AB%2012", "AB 12"},
      {"https://vote.example/?c=AB+12", "AB 12"},
      {"https://vote.example/?c=Gr%C3%BC%C3%9Fe", "Grüße"},
      {"https://vote.example/?c=1234%40srv%2Fev", "1234@srv/ev"},
      // the invitation scheme
      {"zelvor-vote://join?c=ABC@server/event", "ABC@server/event"},
      {"zelvor-vote://join?x=1&c=ABC@server/event&y=2", "ABC@server/event"},
      // surrounding white space (a line break from the hand-over file) is trimmed
      {"  zelvor-vote://join?c=ABC@server/event\n", "ABC@server/event"},
      // a bare code is the short code itself
      {"ABC@server/event", "ABC@server/event"},
      {"srv/mv-2025", "srv/mv-2025"},
      // a query without c, or with an empty c: the whole address
      {"https://vote.example/?x=1&y=2", "https://vote.example/?x=1&y=2"},
      {"https://vote.example/?c=", "https://vote.example/?c="},
      {"https://vote.example/?c", "https://vote.example/?c"},
      // "#/" before the "?" drops the query with it
      {"https://vote.example/#/?c=AB12", "https://vote.example/"},
      {"https://vote.example/%23/start?c=AB12", "https://vote.example/"},
      // any other "#" stays in the value; the last c counts
      {"zelvor-vote://join?c=A#B", "A#B"},
      {"zelvor-vote://join?c=first&c=second", "second"},
      // a "%" that starts no escape stays, and so does an escape that is no UTF-8
      {"zelvor-vote://join?c=50%", "50%"},
      {"zelvor-vote://join?c=%FFx", "%FFx"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlParams::fromString(c.text).shortCode, c.shortCode) << c.text;
}

TEST(UrlParamsTest, StepsCutAtTheFirstSeparator) {
  EXPECT_EQ(UrlParams::_removeFromParamsBy("a#/b#/c", "#/"), "a");
  EXPECT_EQ(UrlParams::_removeFromParamsBy("abc", "#/"), "abc");
  EXPECT_EQ(UrlParams::_cleanUriParams(" x?c=1%23/y#/z "), "x?c=1");
}

TEST(ShortCodeMaskTest, MasksEverythingBeforeTheLastAt) {
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {"1234-5678-9012@srv/ev", "***@srv/ev"},
      {"zelvor-vote://join?c=1234-5678@srv/ev", "***@srv/ev"},
      {"zelvor-vote://join?c=1234-5678%40srv%2Fev", "***%40srv%2Fev"},
      {"zelvor-vote://join?c=1234-5678%2540srv", "***%2540srv"},
      {"https://x/?c=1234%40srv&d=a@b", "***@b"},
      {"a@b@srv/ev", "***@srv/ev"},
      {"1234@", "***@"},
      // no "@": no lot code
      {"srv/mv-2025", "srv/mv-2025"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortCodeMask::forLog(c.text), c.logged) << c.logged;
}

TEST(UrlParamsTest, LogLinesNeverShowTheLotCode) {
  test::LogCapture log;
  const auto params = UrlParams::fromString("zelvor-vote://join?c=9876-5432%40srv%2Fev");
  EXPECT_EQ(params.forLog(), "{shortCode: ***@srv/ev}");
  EXPECT_TRUE(log.contains("UrlParams fromUri: ***%40srv%2Fev"));
  EXPECT_TRUE(log.contains("UrlParams: {shortCode: ***@srv/ev}"));
  EXPECT_FALSE(log.contains("9876"));
  EXPECT_FALSE(log.contains("5432"));
}

}  // namespace
}  // namespace zelvor
