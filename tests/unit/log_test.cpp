// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/log.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace zelvor {
namespace {

TEST(LogTest, LinesUseTheHouseEscapeSequences) {
  // ESC is built as a one-char string; Debug stays plain, the others are wrapped in a colour and a
  // reset, Warning and Error add a label, Error has one space after the colon instead of two, and
  // Spacer ignores tag and message.
  const std::string esc(1, '\x1b');
  struct Case {
    Log::Level level;
    std::string expected;
  } cases[] = {
      {Log::Level::Debug, "Tag:  msg"},
      {Log::Level::Info, esc + "[34mTag:  msg" + esc + "[0m"},
      {Log::Level::Warning, esc + "[95mTag [WARNING]:  msg" + esc + "[0m"},
      {Log::Level::Error, esc + "[31mTag [ERROR]: msg" + esc + "[0m"},
      {Log::Level::Spacer, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Log::format(c.level, "Tag", "msg"), c.expected);
}

TEST(LogTest, EachCallWritesOneLineToTheSink) {
  test::LogCapture capture;
  Log::d("A", "one");
  Log::e("B", "two");
  Log::spacer();
  // The spacer counts as a line, so three calls give three lines, the last one empty.
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0], "A:  one");
  EXPECT_EQ(capture.lines()[2], "");
}

TEST(LogTest, DebugLinesOffLeaveTheOtherLevels) {
  test::LogCapture capture;
  // On by default; the test turns it back on before ending because the flag is shared across the
  // process.
  EXPECT_TRUE(Log::debugEnabled());
  Log::setDebugEnabled(false);
  Log::d("A", "hidden");
  Log::w("B", "shown");
  EXPECT_FALSE(Log::debugEnabled());
  Log::setDebugEnabled(true);
  Log::d("A", "again");
  // The hidden debug line is dropped rather than held back, so only the warning and the line after
  // re-enabling arrive.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{Log::format(Log::Level::Warning, "B", "shown"), "A:  again"}));
}

}  // namespace
}  // namespace zelvor
