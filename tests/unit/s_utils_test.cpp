// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/s_utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace zelvor {
namespace {

// Text values are trimmed at both ends, including no-break and ideographic spaces. A null value or
// a missing key gives the default; without a default, a missing key gives null. Non-text values
// such as 5 pass through untouched.
TEST(SUtilsTest, MapValueTrimsTextsAndFallsBackToDefault) {
  const Value map = Value::Map{{"name", " Anna \t"}, {"none", Value()}, {"n", 5}, {"u", "\u00a0x\u3000"}};
  EXPECT_EQ(SUtils::mapValue(map, "name", ""), Value("Anna"));
  EXPECT_EQ(SUtils::mapValue(map, "none", ""), Value(""));
  EXPECT_EQ(SUtils::mapValue(map, "missing", "d"), Value("d"));
  EXPECT_EQ(SUtils::mapValue(map, "n", 0), Value(5));
  EXPECT_EQ(SUtils::mapValue(map, "u"), Value("x"));
  EXPECT_TRUE(SUtils::mapValue(map, "missing").isNull());
}

// A list or null instead of a map logs one warning each, with the value's printed form in
// parentheses, and returns the default.
TEST(SUtilsTest, MapValueOfANonMapWarnsAndGivesDefault) {
  test::LogCapture log;
  EXPECT_EQ(SUtils::mapValue(Value(Value::List{1, 2}), "k", "d"), Value("d"));
  EXPECT_EQ(SUtils::mapValue(Value(), "k", 3), Value(3));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0],
            Log::format(Log::Level::Warning, "SUtils", "mapValue; map is not Map<StringDynamic> ([1, 2])"));
  EXPECT_TRUE(log.contains("mapValue; map is not Map<StringDynamic> (null)"));
}

// Only the integer 1 and the boolean true read as true. 2, 0, the text "true", the double 1.0 and
// a missing key all give false.
TEST(SUtilsTest, MapValueBool) {
  const Value map = Value::Map{{"one", 1},   {"two", 2},       {"zero", 0},  {"t", true},
                               {"f", false}, {"text", "true"}, {"real", 1.0}};
  EXPECT_TRUE(SUtils::mapValueBool(map, "one"));
  EXPECT_FALSE(SUtils::mapValueBool(map, "two"));
  EXPECT_FALSE(SUtils::mapValueBool(map, "zero"));
  EXPECT_TRUE(SUtils::mapValueBool(map, "t"));
  EXPECT_FALSE(SUtils::mapValueBool(map, "f"));
  EXPECT_FALSE(SUtils::mapValueBool(map, "text"));
  EXPECT_FALSE(SUtils::mapValueBool(map, "real"));
  EXPECT_FALSE(SUtils::mapValueBool(map, "missing"));
}

// Percent escapes decode as UTF-8 while '+' stays a plus sign, and non-text values pass through. A
// lone trailing '%' or invalid UTF-8 logs an error line and returns the default.
TEST(SUtilsTest, MapValueUrlDecoded) {
  const Value map =
      Value::Map{{"a", "Gr%C3%BC%C3%9Fe%20und+mehr"}, {"bad", "50%"}, {"badutf", "%FF"}, {"n", 4}};
  EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "a", ""), Value("Grüße und+mehr"));
  EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "missing", "d"), Value("d"));
  EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "n", ""), Value(4));
  test::LogCapture log;
  EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "bad", "d"), Value("d"));
  EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "badutf", "d"), Value("d"));
  EXPECT_TRUE(log.contains("mapValueUrlDecoded; error: "));
}

// Hex digits may be upper or lower case. %00 yields an embedded zero byte, so that expected string
// is built with an explicit length of 3. A short or non-hex escape, "%%41", a cut-off UTF-8
// sequence and the encoded surrogate ED A0 80 all give the default "d".
TEST(SUtilsTest, MapValueUrlDecodedEscapes) {
  const std::pair<const char*, Value> cases[] = {
      {"%41%62c", "Abc"},
      {"%e2%82%ac", "\u20ac"},
      {"a%00b", Value(std::string("a\0b", 3))},
      {"%2", "d"},
      {"%zz", "d"},
      {"%%41", "d"},
      {"%C3", "d"},
      {"%ED%A0%80", "d"},
  };
  for (const auto& [text, decoded] : cases) {
    test::LogCapture log;
    EXPECT_EQ(SUtils::mapValueUrlDecoded(Value::Map{{"k", text}}, "k", "d"), decoded) << text;
  }
}

// An integer is read as yyyymmdd and text is trimmed before ISO parsing. Unparsable text, null, a
// missing key and a boolean give the default, or an empty optional when none is passed.
TEST(SUtilsTest, MapParseDateTime) {
  const auto def = DateTime::withOffset(2000, 1, 1, 0, 0, 0, 0, 0);
  const Value map = Value::Map{{"basic", 20240305},
                               {"iso", " 2024-03-05T14:07:00.123 "},
                               {"bad", "gestern"},
                               {"none", Value()},
                               {"bool", true}};
  const auto basic = SUtils::mapParseDateTime(map, "basic");
  ASSERT_TRUE(basic);
  EXPECT_EQ(basic->year(), 2024);
  EXPECT_EQ(basic->month(), 3);
  EXPECT_EQ(basic->day(), 5);
  const auto iso = SUtils::mapParseDateTime(map, "iso");
  ASSERT_TRUE(iso);
  // The local ISO form keeps the input's milliseconds.
  EXPECT_EQ(iso->toIsoLocal(), "2024-03-05T14:07:00.123");
  EXPECT_EQ(SUtils::mapParseDateTime(map, "bad", def), def);
  EXPECT_EQ(SUtils::mapParseDateTime(map, "none", def), def);
  EXPECT_EQ(SUtils::mapParseDateTime(map, "missing", def), def);
  EXPECT_EQ(SUtils::mapParseDateTime(map, "bool", def), def);
  EXPECT_FALSE(SUtils::mapParseDateTime(map, "bad").has_value());
}

// A comma is the decimal separator, with at most two decimals and at least one: 2 gives "2,0" and
// 3.14159 gives "3,14". The exactly representable 1.125 rounds up to "1,13", and large numbers get
// no grouping.
TEST(SUtilsTest, FormatDouble) {
  const std::pair<double, const char*> cases[] = {
      {3.14159, "3,14"}, {2, "2,0"},       {1234.5, "1234,5"}, {0.5, "0,5"}, {10, "10,0"},
      {0, "0,0"},        {-1.25, "-1,25"}, {1.125, "1,13"},    {1.4, "1,4"}, {1234567.891, "1234567,89"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(SUtils::formatDouble(number), text) << number;
}

// mapText gives trimmed text or the default for non-text, and mapTextOpt is empty for null or
// non-text. mapInt accepts 2.0 as 2 but rejects 2.5 and text, while mapDouble widens integers.
// mapList and mapMap give empty for the other container type.
TEST(SUtilsTest, TypedReaders) {
  const Value map = Value::Map{{"t", " x "},
                               {"i", 7},
                               {"d", 2.0},
                               {"f", 2.5},
                               {"l", Value::List{"a"}},
                               {"m", Value::Map{{"k", 1}}},
                               {"none", Value()}};
  EXPECT_EQ(SUtils::mapText(map, "t"), "x");
  EXPECT_EQ(SUtils::mapText(map, "i", "def"), "def");
  EXPECT_EQ(SUtils::mapText(map, "missing"), "");
  EXPECT_EQ(SUtils::mapTextOpt(map, "t"), std::optional<std::string>("x"));
  EXPECT_FALSE(SUtils::mapTextOpt(map, "none").has_value());
  EXPECT_FALSE(SUtils::mapTextOpt(map, "i").has_value());
  EXPECT_EQ(SUtils::mapInt(map, "i"), 7);
  EXPECT_EQ(SUtils::mapInt(map, "d"), 2);
  EXPECT_EQ(SUtils::mapInt(map, "f", -1), -1);
  EXPECT_EQ(SUtils::mapInt(map, "t", -1), -1);
  EXPECT_DOUBLE_EQ(SUtils::mapDouble(map, "i"), 7.0);
  EXPECT_DOUBLE_EQ(SUtils::mapDouble(map, "f"), 2.5);
  EXPECT_DOUBLE_EQ(SUtils::mapDouble(map, "t", -1.0), -1.0);
  EXPECT_EQ(SUtils::mapList(map, "l"), (Value::List{"a"}));
  EXPECT_TRUE(SUtils::mapList(map, "m").empty());
  EXPECT_EQ(SUtils::mapMap(map, "m"), (Value::Map{{"k", 1}}));
  EXPECT_TRUE(SUtils::mapMap(map, "l").empty());
}

// Both ends lose ASCII whitespace and Unicode separators such as line separator, byte order mark
// and no-break space, while trimRight touches only the end. An invalid UTF-8 byte such as 0xFF is
// kept.
TEST(SUtilsTest, Trim) {
  EXPECT_EQ(SUtils::trim("  a b \n"), "a b");
  EXPECT_EQ(SUtils::trim("\u2028\ufeffä\u00a0"), "ä");
  EXPECT_EQ(SUtils::trim(" \t "), "");
  EXPECT_EQ(SUtils::trimRight(" a \u3000"), " a");
  EXPECT_EQ(SUtils::trim("\xff "), "\xff");
}

}  // namespace
}  // namespace zelvor
