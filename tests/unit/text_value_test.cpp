// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/text_value.h"

#include <gtest/gtest.h>

namespace zelvor {
namespace {

// A new TextValue puts its selection at the end of its text. Listeners fire only when the value
// actually changes, and selection indexes outside the text are clamped into 0..length.
TEST(TextValue, NotifiesOnlyOnChangeAndKeepsSelectionInRange) {
  TextValue v("ab");
  EXPECT_EQ(v.value().selectionExtent, 2);
  int calls = 0;
  v.addListener([&] { ++calls; });
  // Setting the same text is no change, so the listener is not called.
  v.setText("ab");
  EXPECT_EQ(calls, 0);
  v.setText("abc");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(v.value().selectionBase, 3);
  v.setValue(TextEditingValue{"abc", 1, 1});
  EXPECT_EQ(calls, 2);
  // This is the third change. "xy" has length 2, so base 9 clamps to 2 and extent -3 clamps to 0.
  v.setValue(TextEditingValue{"xy", 9, -3});
  EXPECT_EQ(v.value().selectionBase, 2);
  EXPECT_EQ(v.value().selectionExtent, 0);
  // clear empties the text and counts as the fourth change.
  v.clear();
  EXPECT_EQ(v.text(), "");
  EXPECT_EQ(calls, 4);
}

// "Grüße" is five characters but seven UTF-8 bytes, since ü and ß take two bytes each. The
// selection extent is therefore 5, and the three-byte "€" counts as 1.
TEST(TextValue, CountsCharactersNotBytes) {
  TextValue v("Grüße");
  EXPECT_EQ(v.value().selectionExtent, 5);
  EXPECT_EQ(characterCount("€"), 1);
}

}  // namespace
}  // namespace zelvor
