// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/masked_input_formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvor {
namespace {

// Types (or pastes) each input in turn, the way a field hands edits to the formatter, and
// returns the texts it keeps with their cursor.
std::vector<TextEditingValue> type(MaskedInputFormatter& f, const std::vector<std::string>& inputs) {
  std::vector<TextEditingValue> out;
  TextEditingValue current;
  for (const auto& in : inputs) {
    const int n = characterCount(in);
    current = f.formatEditUpdate(current, TextEditingValue{in, n, n});
    out.push_back(current);
  }
  return out;
}

struct Case {
  const char* pattern;
  std::vector<std::string> inputs;  // the raw field text after each edit
  std::vector<std::string> texts;   // the text kept after each edit
};

TEST(MaskedInputFormatter, TableOfEdits) {
  const std::vector<Case> cases = {
      {"###-###", {"a", "ab", "abc", "abcd"}, {"a", "ab", "abc", "abc-d"}},
      {"###-###", {"a", "ab", "abc", "abcd", "abc-"}, {"a", "ab", "abc", "abc-d", "abc"}},  // delete the d
      {"00-00", {"1", "12", "123"}, {"1", "12", "12-3"}},
      {"00-00", {"x"}, {""}},                            // a letter does not fit a digit
      {"00-00", {"1x3"}, {"1"}},                         // the rest after a misfit is dropped
      {"###-###", {"abcdefgh"}, {"abc-def"}},            // surplus is dropped
      {"###-###", {"-"}, {""}},                          // a typed separator is removed
      {"###-###", {"ab-c", "ab-cd"}, {"abc", "abc-d"}},  // and put back where the mask has it
      {"###", {"ä", "äö"}, {"ä", "äö"}},                 // characters, not bytes
      {"0000-0000-0000-00", {"123456789012345"}, {"1234-5678-9012-34"}},
  };
  for (const auto& c : cases) {
    MaskedInputFormatter f(c.pattern);
    const auto got = type(f, c.inputs);
    ASSERT_EQ(got.size(), c.texts.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i].text, c.texts[i]) << c.pattern << " after input " << c.inputs[i];
  }
}

TEST(MaskedInputFormatter, CursorFollowsInsertedSeparatorAndStaysInRange) {
  MaskedInputFormatter f("###-###");
  const auto got = type(f, {"a", "ab", "abc", "abcd"});
  EXPECT_EQ(got[3].selectionExtent, 5);  // after "abc-d"
  EXPECT_EQ(got[3].selectionBase, 5);
  // Deleting the d: cursor at most at the end of "abc".
  const auto del = f.formatEditUpdate(got[3], TextEditingValue{"abc-", 4, 4});
  EXPECT_EQ(del.text, "abc");
  EXPECT_EQ(del.selectionExtent, 3);
}

TEST(MaskedInputFormatter, ApplyMaskReportsDeleting) {
  MaskedInputFormatter f("##-##");
  type(f, {"a", "ab", "abc"});  // last formatted "ab-c"
  EXPECT_TRUE(f.applyMask("ab-").isDeleting);
  EXPECT_FALSE(f.applyMask("ab-cd").isDeleting);
}

TEST(MaskedInputFormatter, PatternWithoutSeparators) {
  MaskedInputFormatter f("0000");
  EXPECT_EQ(type(f, {"12a4"}).back().text, "12");
  EXPECT_EQ(f.applyMask("98765").text, "9876");
}

}  // namespace
}  // namespace zelvor
