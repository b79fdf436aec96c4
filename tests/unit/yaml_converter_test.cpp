// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/yaml/yaml_converter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "test_support.h"

namespace zelvor {
namespace {

// Wraps the scalar as the value of key "v" in a one-line document so the whole toMap path, parsing
// and typing, is exercised. A missing key gives the text "<missing>", which no case expects, so
// that shows up as a failed comparison and not as a null dereference.
Value readValue(const std::string& yaml) {
  const Value::Map map = YamlConverter::toMap("v: " + yaml + "\n");
  const Value* v = map.find("v");
  return v ? *v : Value("<missing>");
}

// Checks that typing through a document and typing through resolvePlain agree. Null and booleans
// accept only all-lower, capitalized or all-upper spellings, so "nULL" and "tRUE" stay text, and
// YAML 1.1 words like yes and off stay text. Hexadecimal needs the lowercase unsigned 0x prefix.
// Integers past the int64 range stay text instead of becoming doubles. Floats that overflow to
// infinity or underflow to zero are still floats.
TEST(YamlConverterTest, PlainScalarTyping) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each pair is the scalar as written and the value it must resolve to. The empty text becomes
  // "v: " in the document and must read as null, like "~".
  const std::pair<const char*, Value> cases[] = {
      {"", Value()},
      {"~", Value()},
      {"null", Value()},
      {"Null", Value()},
      {"NULL", Value()},
      {"nULL", Value("nULL")},
      {"true", true},
      {"True", true},
      {"TRUE", true},
      {"false", false},
      {"False", false},
      {"FALSE", false},
      {"yes", Value("yes")},
      {"off", Value("off")},
      {"tRUE", Value("tRUE")},
      {"0", 0},
      {"-17", -17},
      {"+17", 17},
      {"007", 7},
      {"0o17", 15},
      {"0x1F", 31},
      {"0x1f", 31},
      {"0X1F", Value("0X1F")},
      {"-0x1F", Value("-0x1F")},
      {"0o8", Value("0o8")},
      {"0b101", Value("0b101")},
      {"1_000", Value("1_000")},
      {"9223372036854775807", Value(std::numeric_limits<int64_t>::max())},
      {"-9223372036854775808", Value(std::numeric_limits<int64_t>::min())},
      {"9223372036854775808", Value("9223372036854775808")},
      {"0x8000000000000000", Value("0x8000000000000000")},
      {"1.5", 1.5},
      {"-1.5", -1.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e5", 1e5},
      {"1E-2", 0.01},
      {"+2.5e+3", 2500.0},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0.0},
      {".inf", inf},
      {".Inf", inf},
      {"+.INF", inf},
      {"-.inf", -inf},
      {".nan", Value(std::nan(""))},
      {".NaN", Value(std::nan(""))},
      {".NAN", Value(std::nan(""))},
      {"NaN", Value("NaN")},
      {"Infinity", Value("Infinity")},
      {"1.2.3", Value("1.2.3")},
      {"e5", Value("e5")},
      {"1e", Value("1e")},
      {".", Value(".")},
      {"12:30", Value("12:30")},
      {"2024-03-05", Value("2024-03-05")},
      {"Anna Müller", Value("Anna Müller")},
  };
  // kind() is compared on its own so a failure shows which type was chosen, for example integer 7
  // against text. The .nan cases pass only because Value equality treats two NaNs as equal.
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const Value got = readValue(text);
    EXPECT_EQ(got.kind(), want.kind());
    EXPECT_EQ(got, want);
    // resolvePlain gets the bare text without the "v: " wrapper, so the empty text is resolved
    // directly here.
    EXPECT_EQ(YamlConverter::resolvePlain(text), want);
  }
}

TEST(YamlConverterTest, QuotedAndBlockScalarsAreTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"'17'", "17"},
      {"\"true\"", "true"},
      {"\"~\"", "~"},
      {"''", ""},
      {"\"a\\tb\\n\\x41\\u00e4\"", "a\tb\nAä"},
      {"'it''s'", "it's"},
      {"!!str 17", "17"},
      {"! true", "true"},
      {"|-\n  17", "17"},
      {"|\n  a\n  b\n", "a\nb\n"},
      {">-\n  a\n  b", "a b"},
  };
  // The "v: " prefix puts each block indicator on the key's line, with its indented content on the
  // next lines.
  for (const auto& [yaml, want] : cases) {
    SCOPED_TRACE(yaml);
    EXPECT_EQ(readValue(yaml), Value(want));
  }
}

// Order follows the document, not the key text: "z" stays before "a", and inside the flow map {b:
// 2, a: 1} b stays first. Block lists, flow lists and flow maps nested inside each other convert
// to the same List and Map values.
TEST(YamlConverterTest, MapsKeepOrderAndNest) {
  const Value::Map map = YamlConverter::toMap(
      "z: 1\n"
      "a:\n"
      "  - x\n"
      "  - k: v\n"
      "    n: [1, two, {m: ~}]\n"
      "m: {b: 2, a: 1}\n");
  const Value want = Value::Map{
      {"z", 1},
      {"a",
       Value::List{"x", Value::Map{{"k", "v"}, {"n", Value::List{1, "two", Value::Map{{"m", Value()}}}}}}},
      {"m", Value::Map{{"b", 2}, {"a", 1}}}};
  EXPECT_EQ(Value(map), want);
  // Walking the keys checks top-level insertion order explicitly, independent of how Value
  // equality compares maps.
  std::vector<std::string> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
}

// Keys keep their source spelling. 17, true, ~ and 0x1F are not resolved to a number, boolean or
// null, and only the quotes of 'q' are removed.
TEST(YamlConverterTest, KeysAreTheScalarsAsWritten) {
  const Value::Map map = YamlConverter::toMap("17: a\ntrue: b\n~: c\n0x1F: d\n'q': e\n");
  std::vector<std::string> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"17", "true", "~", "0x1F", "q"}));
}

// An alias reproduces its anchored node whether that node is a map or a scalar, and an alias may
// also stand as a key. The space before the colon in "*n :" keeps the colon out of the alias name.
TEST(YamlConverterTest, AnchorsAndAliases) {
  const Value::Map map = YamlConverter::toMap(
      "base: &b {x: 1, y: [a, b]}\n"
      "copy: *b\n"
      "name: &n Anna\n"
      "again: *n\n"
      "*n : as key\n");
  EXPECT_EQ(*map.find("copy"), *map.find("base"));
  EXPECT_EQ(*map.find("again"), Value("Anna"));
  EXPECT_EQ(*map.find("Anna"), Value("as key"));
}

// Whitespace, a lone comment, a bare document marker and a null document all count as blank. toMap
// gives an empty map and logs nothing, unlike the malformed documents below, which log one error.
// The capture is created before the calls so it sees anything they log.
TEST(YamlConverterTest, BlankTextGivesEmptyMapSilently) {
  test::LogCapture log;
  for (const char* text : {"", "   \n\t\n", "# only a comment\n", "---\n", "~\n"}) {
    EXPECT_TRUE(YamlConverter::toMap(text).empty()) << text;
  }
  EXPECT_TRUE(log.lines().empty()) << log.all();
}

// parse, unlike toMap, accepts any top-level node (here a list) and returns it as an optional. On
// failure it returns empty and writes a message naming the line into the given string.
TEST(YamlConverterTest, ParseGivesTheWholeDocument) {
  std::string error;
  const auto list = YamlConverter::parse("- a\n- 1\n", &error);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, Value(Value::List{"a", 1}));
  EXPECT_FALSE(YamlConverter::parse("a: [", &error));
  EXPECT_NE(error.find("line"), std::string::npos) << error;
}

// For every malformed document, toMap returns an empty map and logs exactly one error line
// containing the input and a fragment of the reason. The cases cover syntax errors, non-map
// documents, duplicate and non-text keys, aliases to unknown anchors or used inside their own
// anchor, several documents, tab indentation, control characters and invalid UTF-8.
TEST(YamlConverterTest, BadDocumentsGiveEmptyMapAndErrorLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"a: [1, 2", "did not find expected"},
      {"- a\n- b\n", "the document is not a map"},
      {"just text", "the document is not a map"},
      {"a: 1\na: 2\n", "duplicate key \"a\""},
      {"? [a]\n: b\n", "a map key must be a text"},
      {"? {a: 1}\n: b\n", "a map key must be a text"},
      {"a: *nope\n", "unknown alias *nope"},
      {"a: &x [*x]\n", "unknown alias *x"},
      {"a: 1\n---\nb: 2\n", "more than one document"},
      {"a:\n\t- b\n", "cannot start any token"},
      {"a: \"\x01\"\n", "control characters"},
      {"a: \xff\xfe\n", "invalid"},
      {"a: \xc3\n", "UTF-8"},
  };
  for (const auto& [text, part] : cases) {
    SCOPED_TRACE(text);
    test::LogCapture log;
    EXPECT_TRUE(YamlConverter::toMap(text).empty());
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string line = log.lines()[0];
    // Only the first 30 characters of a freshly formatted Error line from YamlConverter are
    // compared, at position 0. This checks the start of the logged line without depending on the
    // rest of the message.
    EXPECT_EQ(line.find(Log::format(Log::Level::Error, "YamlConverter",
                                    std::string("toMap(") + text + ") => ERROR: ")
                            .substr(0, 30)),
              0u);
    // These short inputs must appear inside "toMap(...) => ERROR: " exactly as they were passed.
    EXPECT_NE(line.find(std::string("toMap(") + text + ") => ERROR: "), std::string::npos) << line;
    EXPECT_NE(line.find(part), std::string::npos) << line;
  }
}

// Duplicate keys are found in maps of every size (large maps look keys up by hash), also
// through an alias, in a nested map, and keys read as written never take a resolved type.
TEST(YamlConverterTest, DuplicateKeysAreFoundInMapsOfEverySize) {
  // Builds keys k0 to k(n-1) with values 0 to n-1, then appends extra text such as a repeated key.
  auto mapOf = [](int keys, const std::string& extra) {
    std::string text;
    for (int i = 0; i < keys; ++i) text += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    return text + extra;
  };
  // ok says whether parse must succeed. The sizes 15, 16 and 40 put the repeated key on both sides
  // of a small-map/large-map split. The alias case compares the resolved key text "k7". "1" and
  // "1.0" must stay distinct because keys are compared as written.
  const struct {
    std::string name;
    std::string text;
    bool ok;
  } cases[] = {
      {"40 distinct keys", mapOf(40, ""), true},
      {"last repeats the first of 40", mapOf(40, "k0: again\n"), false},
      {"repeats the 16th key", mapOf(16, "k15: again\n"), false},
      {"repeats a key in a map of 15", mapOf(15, "k3: again\n"), false},
      {"key through an alias in a large map", "a: &n k7\n" + mapOf(20, "*n : again\n"), false},
      {"large nested map", "outer:\n  x: 1\n" + std::string("inner:\n") + mapOf(20, ""), true},
      {"same key in sibling maps", "a:\n  k: 1\nb:\n  k: 2\n", true},
      {"keys 1 and 1.0 differ as written", "1: a\n1.0: b\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto value = YamlConverter::parse(c.text, &error);
    EXPECT_EQ(value.has_value(), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find("duplicate key"), std::string::npos) << error;
    }
  }
  // parse also runs without an error string. Finding "k39" with integer value 39 shows that all 40
  // entries were kept.
  const auto big = YamlConverter::parse(mapOf(40, ""));
  ASSERT_TRUE(big && big->isMap());
  EXPECT_EQ(big->asMap().size(), 40u);
  EXPECT_EQ(*big->asMap().find("k39"), Value(39));
}

// An unclosed flow list followed by 10000 characters fails. The logged copy keeps kMaxLoggedText
// characters ("a: [" plus kMaxLoggedText - 4 x's) and then "…", so the log line stays under 2300
// bytes however long the input is.
TEST(YamlConverterTest, LoggedTextIsCut) {
  test::LogCapture log;
  const std::string text = "a: [" + std::string(10000, 'x');
  EXPECT_TRUE(YamlConverter::toMap(text).empty());
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string line = log.lines()[0];
  EXPECT_NE(line.find("toMap(a: [" + std::string(YamlConverter::kMaxLoggedText - 4, 'x') + "…) => ERROR: "),
            std::string::npos);
  EXPECT_LT(line.size(), 2300u);
}

// Hostile documents fail with a message instead of exhausting time or memory.
TEST(YamlConverterTest, HostileDocumentsAreRejected) {
  // Inputs: 100000 nested flow brackets, 200 block maps each indented two more spaces than the
  // last, and ten levels of ten-fold aliases. The last level a9 would expand to 10^10 "lol" items.
  // The huge case is a 50 MiB quoted text against the 8388608-byte (8 MiB) input limit.
  std::string deepFlow = "a: " + std::string(100000, '[') + std::string(100000, ']') + "\n";
  std::string deepBlock;
  for (int i = 0; i < 200; ++i) deepBlock += std::string(static_cast<size_t>(2 * i), ' ') + "k:\n";
  std::string laughs = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int i = 1; i < 10; ++i) {
    laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 10; ++k) laughs += std::string(k ? ", " : "") + "*a" + std::to_string(i - 1);
    laughs += "]\n";
  }
  std::string huge = "a: \"" + std::string(50 * 1024 * 1024, 'x') + "\"\n";
  // 100000 keys take under 1 MB of text (lines of 6 to 10 bytes), so they stay inside the input
  // limit.
  std::string manyKeys;
  for (int i = 0; i < 100000; ++i) manyKeys += "k" + std::to_string(i) + ": 1\n";
  struct Case {
    const char* name;
    const std::string* text;
    const char* part;
  };
  // The case table holds pointers to the texts, so the 50 MiB string is not copied into it.
  const Case cases[] = {
      {"deep flow nesting", &deepFlow, "nesting deeper than 64"},
      {"deep block nesting", &deepBlock, "nesting deeper than 64"},
      {"billion laughs", &laughs, "document too large"},
      {"50 MB", &huge, "input larger than 8388608 bytes"},
  };
  // Each case goes through parse, to check the message, and through toMap, which must log exactly
  // one line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(YamlConverter::parse(*c.text, &error));
    EXPECT_NE(error.find(c.part), std::string::npos) << error;
    test::LogCapture log;
    EXPECT_TRUE(YamlConverter::toMap(*c.text).empty());
    EXPECT_EQ(log.lines().size(), 1u);
  }
  // A large flat map within the limits is read completely.
  EXPECT_EQ(YamlConverter::toMap(manyKeys).size(), 100000u);
}

// Returns the process's peak resident set size. On Linux getrusage reports ru_maxrss in kilobytes.
// Being a high-water mark, the value never drops during the test.
long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One long anchored text repeated by many aliases, or lists of aliases of lists of aliases:
// small replies that would expand to gigabytes fail on the alias budget before they are built.
TEST(YamlConverterTest, AliasAmplificationIsRefused) {
  // Builds one anchored double-quoted text of textBytes characters, then a flow list that repeats
  // it through the given number of aliases.
  const auto manyAliases = [](size_t textBytes, int aliases) {
    std::string text = "x: &x \"" + std::string(textBytes, 'x') + "\"\ny: [";
    for (int i = 0; i < aliases; ++i) text += i ? ", *x" : "*x";
    return text + "]\n";
  };
  const std::string mib = manyAliases(1024 * 1024, 5000);  // ~1 MB that would need 5 GB
  const std::string small = manyAliases(64 * 1024, 1000);  // ~70 KB that would need 64 MB
  // Level a0 is 1000 bytes, and each later level lists 8 aliases of the previous one, so a7 would
  // expand to 8^7 × 1000 ≈ 2.1 GB.
  std::string nested = "a0: &a0 \"" + std::string(1000, 'y') + "\"\n";
  for (int i = 1; i < 8; ++i) {
    nested += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 8; ++k) nested += std::string(k ? ", " : "") + "*a" + std::to_string(i - 1);
    nested += "]\n";
  }
  // A 32 KiB text used as a key in 100 one-entry maps: aliases used as keys count against the same
  // budget as values.
  std::string keyAliases = "k: &k \"" + std::string(32 * 1024, 'k') + "\"\nm:\n";
  for (int i = 0; i < 100; ++i) keyAliases += "  - {*k : " + std::to_string(i) + "}\n";
  const std::pair<const char*, const std::string*> cases[] = {
      {"1 MiB text x 5000 aliases", &mib},
      {"64 KiB text x 1000 aliases", &small},
      {"aliases of lists of aliases", &nested},
      {"long text alias as key", &keyAliases},
  };
  // Peak memory is sampled before the cases, so the final comparison bounds how much the four
  // refused documents could have added.
  const long before = maxResidentKiB();
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(YamlConverter::parse(*text, &error));
    // The message is exact and quotes aliasBudget for this input's own length, so the limit scales
    // with each document.
    EXPECT_EQ(error, "document too large: aliases expand to more than " +
                         std::to_string(YamlConverter::aliasBudget(text->size())) + " bytes");
  }
  // Without the budget the first case alone needs gigabytes; with it a few MiB.
  EXPECT_LT(maxResidentKiB() - before, 200L * 1024);
}

// The budget is clamped between kMinAliasBytes and kMaxAliasBytes, and in between it grows with
// the input: 100000 bytes gives 400000. SIZE_MAX must still give the maximum, so computing the
// budget cannot wrap around.
TEST(YamlConverterTest, AliasBudgetGrowsWithTheInput) {
  const std::pair<size_t, size_t> cases[] = {
      {0, YamlConverter::kMinAliasBytes},
      {16 * 1024, YamlConverter::kMinAliasBytes},
      {100000, 400000},
      {2 * 1024 * 1024, YamlConverter::kMaxAliasBytes},
      {YamlConverter::kMaxInputBytes, YamlConverter::kMaxAliasBytes},
      {SIZE_MAX, YamlConverter::kMaxAliasBytes},
  };
  for (const auto& [input, budget] : cases) EXPECT_EQ(YamlConverter::aliasBudget(input), budget) << input;
}

// Documents that use aliases as intended stay readable, also when they repeat a longer text.
TEST(YamlConverterTest, ModestAliasUseStillReads) {
  // The 8 KiB text is reached through several levels of aliases: base holds it, copies repeats
  // base twice, and outer and again nest base again. The total expansion is a few times the input,
  // which the budget still allows.
  const std::string note(8 * 1024, 'n');
  const std::string text = "note: &n \"" + note +
                           "\"\n"
                           "base: &b {x: 1, tags: [a, b], n: *n}\n"
                           "copies: [*b, *b, *n]\n"
                           "outer: &o {inner: *b}\n"
                           "again: *o\n";
  std::string error;
  const auto doc = YamlConverter::parse(text, &error);
  ASSERT_TRUE(doc) << error;
  // get returns a pointer, which is dereferenced directly because parse succeeded. Aliases inside
  // aliased maps resolve fully, so base's "n" equals the whole note.
  const Value& base = *doc->get("base");
  EXPECT_EQ(*base.get("n"), Value(note));
  EXPECT_EQ(*doc->get("copies"), Value(Value::List{base, base, Value(note)}));
  EXPECT_EQ(*doc->get("again"), Value(Value::Map{{"inner", base}}));
}

}  // namespace
}  // namespace zelvor
