// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/value/value.h"

#include <gtest/gtest.h>

namespace zelvor {
namespace {

// Map keeps the order of first insertion. Setting "b" again replaces its value in place, so the
// order stays b, a and b holds 3.
TEST(ValueTest, MapKeepsInsertionOrderAndReplacesInPlace) {
  Value::Map m;
  m.set("b", 1);
  m.set("a", 2);
  m.set("b", 3);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(m.find("b")->asInt(), 3);
}

// Copying a Value copies nested maps and lists too: appending to the copy's list leaves the
// original with 2 entries.
TEST(ValueTest, CopiesAreDeep) {
  Value original(Value::Map{{"list", Value::List{1, 2}}});
  Value copy = original;
  copy.asMap()["list"].asList().push_back(3);
  EXPECT_EQ(original.get("list")->asList().size(), 2u);
  EXPECT_EQ(copy.get("list")->asList().size(), 3u);
}

// get on text or on an empty Value returns nullptr instead of failing; only maps look up keys.
TEST(ValueTest, GetToleratesEveryKind) {
  EXPECT_EQ(Value("text").get("x"), nullptr);
  EXPECT_EQ(Value().get("x"), nullptr);
  EXPECT_EQ(Value(Value::Map{{"x", "y"}}).get("x")->asText(), "y");
}

// Maps print in braces and lists in brackets; text is unquoted and null prints as "null".
TEST(ValueTest, ToStringIsReadable) {
  Value v(Value::Map{{"a", 1}, {"b", Value::List{"x", true, nullptr}}});
  EXPECT_EQ(v.toString(), "{a: 1, b: [x, true, null]}");
}

}  // namespace
}  // namespace zelvor
