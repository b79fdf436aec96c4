// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/yaml/yaml_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "utils/yaml/yaml_converter.h"

namespace zelvor {
namespace {

// Writes a one-entry map under key "k", so each expectation is the line "k: ..." or the block
// below it.
std::string writeOne(const Value& v) {
  return YamlWriter::write(Value::Map{{"k", v}});
}

// A nested profile with maps in lists in maps. Each level indents two spaces, a list item's dash
// sits two spaces in from its key, and the first key of a map inside a list shares the dash line.
// Texts that would read as numbers ("17", "3") are double-quoted. Null and the empty text both
// leave nothing after the colon. Long base64-like texts containing "=", "+" or "/" stay plain.
TEST(YamlWriterTest, ProfileShape) {
  const std::string x(128, 'X');
  const std::string e(128, 'E');
  Value::Map wallet{{"PRIVATE_KEY_X_ENC", x},
                    {"PRIVATE_KEY_ED_ENC", e},
                    {"USER_ID", Value()},
                    {"NAME", "Anna"},
                    {"DATE_C", "2024-03-05T14:07:00.123456"},
                    {"DATE_U", "2024-03-06T09:00:01.002"},
                    {"MODE", "Mode.wallet"}};
  Value::Map account{{"USER_ID~", "dXNlcg=="},
                     {"PRIVATE_KEY_X_ENC", x},
                     {"PRIVATE_KEY_ED_ENC", e},
                     {"DATE_C", "2024-03-06T09:00:00.500"},
                     {"DATE_U", "2024-03-06T09:00:01.002"},
                     {"MODE", "Mode.event"},
                     {"LOT_CODE_HASH", "n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg="},
                     {"EVENT_ID", "17"},
                     {"VOTINGS", Value::List{"3"}}};
  Value::Map server{{"URL", "https://vote.example.org/api/"},
                    {"NAME", "vote.example.org"},
                    {"SHORT_CODE", "AB12"},
                    {"COMMUNITY", ""},
                    {"PUBLIC_KEY_CONCAT_B64", "cGs="},
                    {"ACCOUNTS", Value::List{account}}};
  const Value::Map profile{{"WALLET", wallet}, {"SERVER", Value::List{server}}};
  const std::string expected =
      "WALLET:\n"
      "  PRIVATE_KEY_X_ENC: " +
      x +
      "\n"
      "  PRIVATE_KEY_ED_ENC: " +
      e +
      "\n"
      "  USER_ID:\n"
      "  NAME: Anna\n"
      "  DATE_C: 2024-03-05T14:07:00.123456\n"
      "  DATE_U: 2024-03-06T09:00:01.002\n"
      "  MODE: Mode.wallet\n"
      "SERVER:\n"
      "  - URL: https://vote.example.org/api/\n"
      "    NAME: vote.example.org\n"
      "    SHORT_CODE: AB12\n"
      "    COMMUNITY:\n"
      "    PUBLIC_KEY_CONCAT_B64: cGs=\n"
      "    ACCOUNTS:\n"
      "      - USER_ID~: dXNlcg==\n"
      "        PRIVATE_KEY_X_ENC: " +
      x +
      "\n"
      "        PRIVATE_KEY_ED_ENC: " +
      e +
      "\n"
      "        DATE_C: 2024-03-06T09:00:00.500\n"
      "        DATE_U: 2024-03-06T09:00:01.002\n"
      "        MODE: Mode.event\n"
      "        LOT_CODE_HASH: n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg=\n"
      "        EVENT_ID: \"17\"\n"
      "        VOTINGS:\n"
      "          - \"3\"\n";
  const std::string written = YamlWriter::write(profile);
  EXPECT_EQ(written, expected);

  // Reads back to the same tree, except that empty texts and absent values both read as absent.
  Value::Map back = YamlConverter::toMap(written);
  Value::Map want = profile;
  // USER_ID is already absent in the source, so setting it to absent leaves the expected value
  // unchanged.
  want["WALLET"].asMap().set("USER_ID", Value());
  // COMMUNITY was the empty text, and it reads back as absent, so the expected tree is changed to
  // match.
  want["SERVER"].asList()[0].asMap().set("COMMUNITY", Value());
  EXPECT_EQ(Value(back), Value(want));
}

// Empty lists, empty maps and absent values all write as a bare key. A list inside a list writes a
// lone "-" with its items indented two more on the following lines, and an empty inner list is
// just "-". Multi-line texts become literal blocks: "|-" when the text has no final break, "|"
// when it ends with exactly one.
TEST(YamlWriterTest, NestedListsAndMapsExactBytes) {
  const Value::Map map{
      {"Message-Type", "ballot"},
      {"Empty-List", Value::List{}},
      {"Empty-Map", Value::Map{}},
      {"Absent", Value()},
      {"Options",
       Value::List{Value::Map{{"Id", "1"}, {"Vote", 1}, {"Comment", ""}},
                   Value::Map{{"Id", "2"}, {"Vote", -100}, {"Nested", Value::Map{{"A", true}, {"B", 2.5}}}}}},
      {"Matrix", Value::List{Value::List{"a", "b"}, Value::List{}, "x"}},
      {"Top", Value::Map{{"Inner", Value::Map{{"Deep", "v"}}}, {"List", Value::List{"17", "a\nb"}}}},
      {"Text", "line1\nline2\n"},
  };
  const std::string expected =
      "Message-Type: ballot\n"
      "Empty-List:\n"
      "Empty-Map:\n"
      "Absent:\n"
      "Options:\n"
      "  - Id: \"1\"\n"
      "    Vote: 1\n"
      "    Comment:\n"
      "  - Id: \"2\"\n"
      "    Vote: -100\n"
      "    Nested:\n"
      "      A: true\n"
      "      B: 2.5\n"
      "Matrix:\n"
      "  -\n"
      "    - a\n"
      "    - b\n"
      "  -\n"
      "  - x\n"
      "Top:\n"
      "  Inner:\n"
      "    Deep: v\n"
      "  List:\n"
      "    - \"17\"\n"
      "    - |-\n"
      "      a\n"
      "      b\n"
      "Text: |\n"
      "  line1\n"
      "  line2\n";
  EXPECT_EQ(YamlWriter::write(map), expected);
  // An empty map writes nothing at all, not "{}".
  EXPECT_EQ(YamlWriter::write(Value::Map{}), "");
}

TEST(YamlWriterTest, TextForms) {
  struct Case {
    const char* text;
    const char* written;  // the line "k: ..." without its line break (or the whole block)
  };
  const Case cases[] = {
      // plain
      {"Anna", "k: Anna"},
      {"Mode.wallet", "k: Mode.wallet"},
      {"a#b", "k: a#b"},
      {"a:b", "k: a:b"},
      {"https://x.org/p?q", "k: \"https://x.org/p?q\""},
      {"say \"hi\"", "k: say \"hi\""},
      {"back\\slash", "k: back\\slash"},
      {"yes", "k: yes"},
      {"Grüße ✓", "k: Grüße ✓"},
      {"0o8", "k: 0o8"},
      {"1_000", "k: 1_000"},
      // the quoting rule, byte for byte
      {"123", "k: \"123\""},
      {" 42 ", "k: \" 42 \""},
      {"-7", "k: \"-7\""},
      {"0x1F", "k: \"0x1F\""},
      {"1.5", "k: \"1.5\""},
      {".5", "k: \".5\""},
      {"1e5", "k: \"1e5\""},
      {"NaN", "k: \"NaN\""},
      {"Infinity", "k: \"Infinity\""},
      {"-Infinity", "k: \"-Infinity\""},
      {"true", "k: \"true\""},
      {"True", "k: \"True\""},
      {"TRUE", "k: \"TRUE\""},
      {"false", "k: \"false\""},
      {"False", "k: \"False\""},
      {"FALSE", "k: \"FALSE\""},
      {"null", "k: \"null\""},
      {"Null", "k: \"Null\""},
      {"NULL", "k: \"NULL\""},
      {"~", "k: \"~\""},
      {"a: b", "k: \"a: b\""},
      {"[a]", "k: \"[a]\""},
      {"a]", "k: \"a]\""},
      {"{", "k: \"{\""},
      {"}", "k: \"}\""},
      {"a>b", "k: \"a>b\""},
      {"a!", "k: \"a!\""},
      {"*a", "k: \"*a\""},
      {"&a", "k: \"&a\""},
      {"a|b", "k: \"a|b\""},
      {"50%", "k: \"50%\""},
      {"a #b", "k: \"a #b\""},
      {"`x`", "k: \"`x`\""},
      {"a@b", "k: \"a@b\""},
      {"a,b", "k: \"a,b\""},
      {"why?", "k: \"why?\""},
      {"-", "k: \"-\""},
      {"-x", "k: \"-x\""},
      {"#x", "k: \"#x\""},
      {"'x'", "k: \"'x'\""},
      {"\"hi\"", "k: \"\\\"hi\\\"\""},
      {"x:", "k: \"x:\""},
      {"a: \\", "k: \"a: \\\\\""},
      {"a: b\tc", "k: \"a: b\tc\""},
      // mended: the rules' form would read back as something else
      {"0o17", "k: \"0o17\""},
      {".inf", "k: \".inf\""},
      {"-.INF", "k: \"-.INF\""},
      {".nan", "k: \".nan\""},
      {"+.inf", "k: \"+.inf\""},
      {" lead", "k: \" lead\""},
      {"a\t#b", "k: \"a\\t#b\""},
      {"a:\tb", "k: \"a:\\tb\""},
      {"x\n", "k: \"x\\n\""},
      {"\nx", "k: \"\\nx\""},
      {"\n", "k: \"\\n\""},
      {"a\rb", "k: \"a\\rb\""},
      {"bell\x07", "k: \"bell\\x07\""},
      {"del\x7f", "k: \"del\\x7F\""},
      {"ls\u2028x", "k: \"ls\\u2028x\""},
      {"nel\u0085x", "k: \"nel\\x85x\""},
      {"\ufeffbom", "k: \"\\uFEFFbom\""},
      {"a\u00a0", "k: \"a\u00a0\""},
      {"a\n\nb", "k: \"a\\n\\nb\""},
      {"a \nb", "k: \"a \\nb\""},
      {" a\nb", "k: \" a\\nb\""},
      {"\ta\nb", "k: \"\\ta\\nb\""},
      {"a\nb\n\n", "k: \"a\\nb\\n\\n\""},
      {"a: \"x\"\n", "k: \"a: \\\"x\\\"\\n\""},
      {"bad\xff", "k: \"bad\\uFFFD\""},
      {"over\xc0\x80", "k: \"over\\uFFFD\\uFFFD\""},
      {"sur\xed\xa0\x80", "k: \"sur\\uFFFD\\uFFFD\\uFFFD\""},
      {"cut\xe2\x82", "k: \"cut\\uFFFD\\uFFFD\""},
      {"big\xf4\x90\x80\x80", "k: \"big\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},
      {"six\xfc\x80\x80\x80\x80\x80x", "k: \"six\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFDx\""},
      // literal blocks
      {"a\nb", "k: |-\n  a\n  b"},
      {"a\nb\n", "k: |\n  a\n  b"},
      {"# a\n  b: [c]\n\td", "k: |-\n  # a\n    b: [c]\n  \td"},
      // the empty text
      {"", "k:"},
  };
  // writeOne always ends the output with a line break, which the expected strings leave out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(writeOne(c.text), std::string(c.written) + "\n");
  }
}

// Each text must read back unchanged at the top level, as a list item, in a map inside a list, and
// in a list inside that map. This way quoting and block indentation are checked at several depths.
// The texts include document markers, directive and tag starts, indicator characters, Unicode
// spaces and separators, and numbers too long for int64.
TEST(YamlWriterTest, TextsReadBackUnchanged) {
  const char* texts[] = {
      "12345",
      "007",
      "true",
      "True",
      "~",
      "null",
      "a: b",
      "say \"hi\"",
      "back\\slash",
      "0x1F",
      "0o17",
      ".inf",
      "-.INF",
      ".nan",
      "1e5",
      "-",
      "#x",
      "x:",
      "multi\nline\ntext",
      "ends with break\n",
      "\nstarts with break",
      "x\n",
      "Grüße 😀 漢字",
      "[a]",
      "a\tb",
      "a\t#b",
      " both ",
      "\ttab",
      "-x",
      "- x",
      "? x",
      ":x",
      "::",
      "---",
      "...",
      "--- x",
      "%TAG",
      "!tag",
      "&anchor",
      "*alias",
      "|",
      ">",
      "'",
      "\"",
      "\\",
      "a\\nb",
      "\\\"",
      "a\r\nb",
      "\x01\x1f",
      "\u2029",
      "x\u0085",
      "\ufeff",
      "a\n\nb",
      "a\n \nb",
      "a  \nb",
      "  a\nb",
      "a\n  b",
      "a\nb\n\n",
      "\n\n",
      " ",
      "  \t ",
      "a\u3000",
      "\u3000a",
      "1.0",
      "+1",
      "0b101",
      "1_000",
      "12:30",
      "2024-03-05T14:07:00.123",
      "yes",
      "No",
      "on",
      "<<",
      "=",
      "@x",
      "a ,b",
      "a, b",
      "{a: 1}",
      "é\u00a0",
      "123456789012345678901234567890",
      "0x123456789abcdef01234",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(testing::PrintToString(std::string(t)));
    const std::string yaml = writeOne(t);
    const Value::Map back = YamlConverter::toMap(yaml);
    ASSERT_TRUE(back.find("k")) << yaml;
    EXPECT_EQ(*back.find("k"), Value(t)) << yaml;
    // deeper levels: as a list item and inside a map that is a list item
    const std::string nested =
        YamlWriter::write(Value::Map{{"l", Value::List{t, Value::Map{{"a", t}, {"b", Value::List{t}}}}}});
    // The conditional gives a null value when "l" is missing, so the comparison below fails
    // instead of dereferencing nothing.
    const Value again =
        YamlConverter::toMap(nested).find("l") ? *YamlConverter::toMap(nested).find("l") : Value();
    EXPECT_EQ(again, Value(Value::List{t, Value::Map{{"a", t}, {"b", Value::List{t}}}})) << nested;
  }
  // The empty text is written as nothing and reads back as absent.
  EXPECT_TRUE(YamlConverter::toMap(writeOne("")).find("k")->isNull());
}

// Random texts over the characters that matter to YAML: whatever the writer picks, the reader
// must give back the same text.
TEST(YamlWriterTest, RandomTextsReadBackUnchanged) {
  // The pieces include indicators, several kinds of whitespace, line separators, the BOM, a
  // control byte, and prefixes of numbers and special floats. Random joins then reach edge cases
  // like "0x" + "1", "." + "inf" or "-" + " ".
  const std::vector<std::string> pieces = {
      " ", "  ", "\t",     "\n",     "\r",     ":",      "#",    "-",   "?",   "'",   "\"",   "\\",   "[",
      "]", "{",  "}",      ",",      "&",      "*",      "!",    "|",   ">",   "%",   "@",    "`",    "~",
      ".", "0",  "1",      "x",      "o",      "e",      "E",    "+",   "inf", "nan", "true", "null", "a",
      "Z", "ä",  "\u00a0", "\u2028", "\u0085", "\ufeff", "\x01", "---", "...", "0x",  "0o"};
  // The seed is fixed so a failing text reproduces. There are 20000 texts, each of 1 to 8 pieces.
  std::mt19937 rng(20240305);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 8);
  for (int n = 0; n < 20000; ++n) {
    std::string t;
    for (int k = length(rng); k > 0; --k) t += pieces[pick(rng)];
    // Each text is written at the top level and as a map value inside a list item, so two
    // indentation depths are checked. ASSERT stops at the first mismatch and prints the escaped
    // text and the YAML.
    const std::string yaml =
        YamlWriter::write(Value::Map{{"k", t}, {"l", Value::List{Value::Map{{"m", t}}}}});
    const Value::Map back = YamlConverter::toMap(yaml);
    const Value* k = back.find("k");
    ASSERT_TRUE(k && *k == Value(t)) << testing::PrintToString(t) << "\n" << yaml;
    const Value* l = back.find("l");
    ASSERT_TRUE(l && *l == Value(Value::List{Value::Map{{"m", t}}})) << testing::PrintToString(t) << "\n"
                                                                     << yaml;
  }
}

// Integers print in decimal across the full int64 range. Doubles always carry a decimal point or
// an exponent (1.0, not 1), so they read back as doubles, and -0.0 keeps its sign. Magnitudes like
// 1e21 and 1.5e-7 use exponent form, while 0.000001 stays positional. Infinities and NaN use .inf,
// -.inf and .nan. Reading back must give the same kind, not just an equal number.
TEST(YamlWriterTest, NumbersAndBooleans) {
  struct Case {
    Value value;
    const char* written;
  };
  const Case cases[] = {
      {0, "0"},
      {-100, "-100"},
      {Value(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
      {Value(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {1.0, "1.0"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {123456789.125, "123456789.125"},
      {std::numeric_limits<double>::infinity(), ".inf"},
      {-std::numeric_limits<double>::infinity(), "-.inf"},
      {std::nan(""), ".nan"},
      {true, "true"},
      {false, "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string yaml = writeOne(c.value);
    EXPECT_EQ(yaml, std::string("k: ") + c.written + "\n");
    const Value::Map back = YamlConverter::toMap(yaml);
    ASSERT_TRUE(back.find("k"));
    EXPECT_EQ(back.find("k")->kind(), c.value.kind());
    EXPECT_EQ(*back.find("k"), c.value);
  }
}

// Keys are written plain wherever the reader keeps them as written. Because keys are never typed,
// "17" and "true" need no quotes. Only keys that would break the syntax get quotes.
TEST(YamlWriterTest, KeysArePlainUnlessTheyCouldNotBeRead) {
  EXPECT_EQ(YamlWriter::write(Value::Map{{"USER_ID~", "a"}, {"Credential~", "b"}, {"Event-Id", "c"}}),
            "USER_ID~: a\nCredential~: b\nEvent-Id: c\n");
  EXPECT_EQ(YamlWriter::write(Value::Map{{"17", 1}, {"true", 2}}), "17: 1\ntrue: 2\n");
  for (const char* key : {"17", "true", "~", "a: b", "", " x", "- x", "#x", "x:", "a #b", "---", "[a]",
                          "line\nbreak", "tab\tkey", "\"q\"", "'s'", "&a", "*a", "?x"}) {
    SCOPED_TRACE(key);
    // "next" follows the tested key, so a key written in a way that swallows or nests the next
    // line changes the map's size from 2.
    const std::string yaml = YamlWriter::write(Value::Map{{key, "v"}, {"next", 1}});
    const Value::Map back = YamlConverter::toMap(yaml);
    ASSERT_EQ(back.size(), 2u) << yaml;
    // begin() is the first written key because maps keep insertion order.
    EXPECT_EQ(back.begin()->first, key) << yaml;
    EXPECT_EQ(back.begin()->second, Value("v"));
  }
}

}  // namespace
}  // namespace zelvor
