// SPDX-License-Identifier: GPL-3.0-or-later
// Comment rules, lot code rules, naming and credential rules, participant data.
#include <gtest/gtest.h>

#include "objects/comment_rules.h"
#include "objects/credential_rules.h"
#include "objects/lot_code_rules.h"
#include "objects/naming_rules.h"
#include "objects/participant_data.h"
#include "records_test_util.h"
#include "test_support.h"

namespace zelvor {
namespace {

using test::yamlRecord;

// One reading per row; -1 stands for a missing, null or unreadable value, except max_length, which
// the rows show falling back to 299 when present but unreadable.
struct CommentRulesCase {
  const char* yaml;
  int64_t acceptance, maxLength, mandateType;
  std::vector<int64_t> mandateValues;
};

TEST(RecordsCommentRules, ReadsIntegersFromTheirText) {
  const CommentRulesCase cases[] = {
      {"acceptance: 1", 1, -1, -1, {}},                        // missing max_length -> -1
      {"max_length: abc", -1, 299, -1, {}},                    // unreadable max_length -> 299
      {"max_length: 500", -1, 500, -1, {}},                    //
      {"max_length: '500'", -1, 500, -1, {}},                  // a text counts as its integer
      {"acceptance: '2'", 2, -1, -1, {}},                      //
      {"acceptance: ' 3 '\nmandate_type: 2", 3, -1, 2, {}},    // trimmed
      {"acceptance: x\nmandate_type: [1]", -1, -1, -1, {}},    // unreadable -> -1
      {"acceptance: 2.0\nmax_length: true", -1, 299, -1, {}},  // a real or a boolean is no integer
      {"max_length: 99999999999999999999", -1, 299, -1, {}},   // beyond 64 bits
      {"mandate_type: 2\nmandate_values: [0, -100, 2]", -1, -1, 2, {0, -100, 2}},
      {"acceptance: ~\nmax_length: ~", -1, -1, -1, {}},  // absent counts as missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    auto rules = CommentRules::fromMap(yamlRecord(c.yaml));
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->acceptance, c.acceptance);
    EXPECT_EQ(rules->maxLength, c.maxLength);
    EXPECT_EQ(rules->mandateType, c.mandateType);
    EXPECT_EQ(rules->mandateValues, c.mandateValues);
  }
}

TEST(RecordsCommentRules, MalformedRulesGiveNothingWithAReason) {
  // mandate_values must be a list of integers; a text item, a scalar or a nested list fails, and
  // the reason names the key.
  for (const char* yaml : {"mandate_values: [1, two]", "mandate_values: 3", "mandate_values: [[1]]"}) {
    SCOPED_TRACE(yaml);
    std::string error;
    EXPECT_FALSE(CommentRules::fromMap(yamlRecord(yaml), &error));
    EXPECT_NE(error.find("mandate_values"), std::string::npos) << error;
  }
  test::LogCapture log;
  // A text in place of a map gives nothing and logs an error.
  EXPECT_FALSE(CommentRules::fromMap(Value("not a map")));
  EXPECT_TRUE(log.contains("CommentRules [ERROR]: fromMap; error:"));
}

TEST(RecordsLotCodeRules, DefaultsAndReading) {
  // An empty map is valid and yields every default.
  auto empty = LotCodeRules::fromMap(Value(Value::Map{}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->crcLength, 1);
  EXPECT_EQ(empty->pattern, "");
  EXPECT_EQ(empty->charList, "ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789");
  EXPECT_EQ(empty->charList.size(), 59u);

  // The integer char_list is kept as its text and the pattern is trimmed; final_length and
  // group_separator are read but not checked here.
  auto read = LotCodeRules::fromMap(yamlRecord(
      "char_list: 123456789\ncrc_length: 2\npattern: ' ####-#### '\nfinal_length: 8\ngroup_separator: '-'"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->charList, "123456789");  // text of an integer
  EXPECT_EQ(read->crcLength, 2);
  EXPECT_EQ(read->pattern, "####-####");

  // Unlike comment rules, lot code rules refuse a quoted '24' as final_length: here a text is no
  // integer.
  for (const char* yaml :
       {"crc_length: one", "pattern: 5", "final_length: '24'", "group_separator: [x]", "char_list: {a: b}"}) {
    SCOPED_TRACE(yaml);
    std::string error;
    EXPECT_FALSE(LotCodeRules::fromMap(yamlRecord(yaml), &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(RecordsNamingAndCredentialRules, CheckTheirKeys) {
  // Both accept an integer where a text is expected (char_list 42, prefix 7), and an empty
  // pattern.
  EXPECT_TRUE(NamingRules::fromMap(yamlRecord("char_list: 42\nfinal_length: 16\npattern: ''")));
  EXPECT_TRUE(CredentialRules::fromMap(yamlRecord("prefix: 7\ncounter_width: 4\ngroup_separator: '-'")));
  // Each row gives one key of the wrong kind: a text, a real or a list for a number, or a number
  // or a boolean for a text.
  const char* badNaming[] = {"final_length: x",    "crc_length: 1.5", "group_length: [4]",
                             "group_separator: 1", "pattern: true",   "char_list: [a]"};
  for (const char* yaml : badNaming) {
    SCOPED_TRACE(yaml);
    EXPECT_FALSE(NamingRules::fromMap(yamlRecord(yaml), nullptr));
  }
  // Here too crc_length '1' is refused, because a quoted number is text.
  const char* badCredential[] = {"counter_width: x",   "crc_length: '1'", "group_length: {a: 1}",
                                 "group_separator: 2", "pattern: 3",      "prefix: {a: 1}"};
  for (const char* yaml : badCredential) {
    SCOPED_TRACE(yaml);
    EXPECT_FALSE(CredentialRules::fromMap(yamlRecord(yaml), nullptr));
  }
}

TEST(RecordsParticipantData, NeedsAPublicKeyText) {
  // The key text is trimmed; the base64 signs inside it are kept.
  auto data = ParticipantData::fromMap(yamlRecord("public_key: '  AAAA+/==  '"));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->publicKey, "AAAA+/==");
  // A missing key, an integer, null and a list all fail, and the reason names public_key.
  for (const char* yaml : {"other: 1", "public_key: 5", "public_key: ~", "public_key: [a]"}) {
    SCOPED_TRACE(yaml);
    std::string error;
    EXPECT_FALSE(ParticipantData::fromMap(yamlRecord(yaml), &error));
    EXPECT_NE(error.find("public_key"), std::string::npos);
  }
  // An empty list is not a map and is refused.
  EXPECT_FALSE(ParticipantData::fromMap(Value(Value::List{}), nullptr));
}

}  // namespace
}  // namespace zelvor
