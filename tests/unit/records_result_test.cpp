// SPDX-License-Identifier: GPL-3.0-or-later
// Counted results and the questions the result screen asks; voting counts.
#include <gtest/gtest.h>

#include <limits>

#include "objects/voting_count.h"
#include "objects/voting_result.h"
#include "records_test_util.h"

namespace zelvor {
namespace {

using test::yamlRecord;

// Flags an unreadable record as a failure and returns an empty result, so the caller's checks
// still run.
VotingResult read(const char* yaml) {
  auto result = VotingResult::fromMap(yamlRecord(yaml));
  EXPECT_TRUE(result) << yaml;
  return result.value_or(VotingResult{});
}

TEST(RecordsVotingResult, ReadsOptionAndVoteKeys) {
  const VotingResult r = read(R"(
participants: 9
invalid: 1
options:
  "opt:a":
    "vote:1": 4
    comment: 3
    "vote:-100": 2
  b:
    "vote:yes": 5
    "": 1
    "x:": 2
)");
  EXPECT_EQ(r.participants, 9);
  EXPECT_EQ(r.invalid, 1);
  ASSERT_EQ(r.optionResults.size(), 2u);
  // "opt:a" names the option "a"; "comment" is skipped; the vote after the last ":".
  EXPECT_EQ(r.optionResults.at("a"), (std::vector<VoteResult>{{1, 4}, {-100, 2}}));
  // A vote key that is not a number (yes, empty) gives the vote 0.
  EXPECT_EQ(r.optionResults.at("b"), (std::vector<VoteResult>{{0, 5}, {0, 1}, {0, 2}}));
}

TEST(RecordsVotingResult, LaterEntryForTheSameOptionReplacesTheEarlier) {
  // 'p:7' and '7' both name option 7, so the second entry replaces the first, and only its vote 0
  // with count 8 remains.
  const VotingResult r = read("options:\n  'p:7': {'v:1': 3}\n  '7': {'v:0': 8}");
  ASSERT_EQ(r.optionResults.size(), 1u);
  EXPECT_EQ(r.optionResults.at("7"), (std::vector<VoteResult>{{0, 8}}));
}

TEST(RecordsVotingResult, OptionsThatAreNoMapGiveNoResults) {
  // Options that are a list, a scalar, absent or null give no results, and every question then
  // answers 0 or nothing.
  for (const char* yaml : {"options: [a, b]", "options: 3", "participants: 2", "options: ~"}) {
    SCOPED_TRACE(yaml);
    const VotingResult r = read(yaml);
    EXPECT_TRUE(r.optionResults.empty());
    EXPECT_EQ(r.votingsCount("a"), 0);
    EXPECT_EQ(r.valueByVote("a", 1), 0);
    EXPECT_EQ(r.highestConsensusCount("a"), 0);
    EXPECT_EQ(r.highestOptionCount(), 0);
    EXPECT_FALSE(r.resistance("a"));
  }
}

TEST(RecordsVotingResult, MalformedRecords) {
  // A count must be an integer: texts, reals such as 1.5 and 2.0, and lists are rejected, as are
  // option entries that are no map.
  const char* cases[] = {
      "participants: x",          "invalid: 1.5",
      "options: {a: 3}",          "options: {a: [1]}",
      "options: {a: {'v:1': x}}", "options: {a: {'v:1': 2.0}}",
      "participants: [1]",
  };
  for (const char* yaml : cases) {
    SCOPED_TRACE(yaml);
    std::string error;
    EXPECT_FALSE(VotingResult::fromMap(yamlRecord(yaml), &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(RecordsVotingResult, Questions) {
  const VotingResult r = read(R"(
options:
  a: {'v:0': 2, 'v:2': 1, 'v:-100': 5}
  b: {'v:-100': 4}
  c: {'v:1': 7, 'v:0': 9}
  d: {comment: 1}
  e: {'v:1': 7}
)");
  struct Case {
    const char* option;
    int64_t votingsCount, abstentions, valueOf1, highestConsensus;
    std::optional<double> resistance;
  };
  // votingsCount sums every entry, abstentions included, and highestConsensusCount is the largest
  // single count: for a, 2 + 1 + 5 = 8 with largest 5; for c, 7 + 9 = 16 with largest 9, and
  // resistance (1 x 7 + 0 x 9) / 16 = 7/16.
  const Case cases[] = {
      {"a", 8, 5, 0, 5, 2.0 / 3.0},     // (0 x 2 + 2 x 1) / 3, abstentions left out
      {"b", 4, 4, 0, 4, std::nullopt},  // only abstentions: no counted votes
      {"c", 16, 0, 7, 9, 7.0 / 16.0},   {"d", 0, 0, 0, 0, std::nullopt},  // an entry holding only a comment
      {"zz", 0, 0, 0, 0, std::nullopt},                                   // unknown option
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(r.votingsCount(c.option), c.votingsCount);
    EXPECT_EQ(r.valueByVote(c.option, -100), c.abstentions);
    EXPECT_EQ(r.valueByVote(c.option, 1), c.valueOf1);
    EXPECT_EQ(r.highestConsensusCount(c.option), c.highestConsensus);
    // Presence is compared first, so a missing resistance is never dereferenced.
    ASSERT_EQ(r.resistance(c.option).has_value(), c.resistance.has_value());
    if (c.resistance) {
      EXPECT_DOUBLE_EQ(*r.resistance(c.option), *c.resistance);
    }
  }
  // Each option's first entry only: a 2, b 4, c 7, d none, e 7 -> 7 (c and e tie).
  EXPECT_EQ(r.highestOptionCount(), 7);
}

TEST(RecordsVotingResult, HighestOptionCountTakesTheFirstEntryInReplyOrder) {
  // In the first reply a's first entry holds 1, so b's 3 is highest; in the second, a's first
  // entry holds 50.
  EXPECT_EQ(read("options:\n  a: {'v:0': 1, 'v:1': 50}\n  b: {'v:1': 3}").highestOptionCount(), 3);
  EXPECT_EQ(read("options:\n  a: {'v:1': 50, 'v:0': 1}\n  b: {'v:1': 3}").highestOptionCount(), 50);
}

TEST(RecordsVotingResult, HugeCountsDoNotOverflow) {
  const VotingResult r = read(
      "options:\n  a: {'v:1': 9223372036854775807, 'v:2': 9223372036854775807}\n"
      "  b: {'v:99999999999999999999': 3, 'v:-9223372036854775808': 1}");
  // The sum max + max stays at the largest int64 instead of wrapping.
  EXPECT_EQ(r.votingsCount("a"), std::numeric_limits<int64_t>::max());
  ASSERT_TRUE(r.resistance("a"));
  // (1 x max + 2 x max) / (2 x max) = 1.5, so the weighted sum is also computed without wrapping.
  EXPECT_DOUBLE_EQ(*r.resistance("a"), 1.5);
  EXPECT_EQ(r.valueByVote("b", 0), 3);  // a vote beyond 64 bits reads as 0
  // The smallest int64 as a vote key is read exactly.
  EXPECT_EQ(r.valueByVote("b", std::numeric_limits<int64_t>::min()), 1);
}

TEST(RecordsVotingCount, ReadsAndCounts) {
  auto count = VotingCount::fromMap(yamlRecord("idle: 1\nopen: 2\nclosed: 3"));
  ASSERT_TRUE(count);
  EXPECT_EQ(count->idle, 1);
  EXPECT_EQ(count->open, 2);
  EXPECT_EQ(count->closed, 3);
  // A key missing from the record counts 0.
  EXPECT_EQ(count->finished, 0);
  // Each known status raises its counter by one, and unknown is ignored: open 2 + 2 = 4, idle 1 +
  // 1 = 2, closed 3 + 1 = 4, finished 0 + 1 = 1.
  for (const char* status : {"open", "open", "idle", "finished", "unknown", "closed"})
    count->countStatus(status);
  EXPECT_EQ(count->open, 4);
  EXPECT_EQ(count->idle, 2);
  EXPECT_EQ(count->closed, 4);
  EXPECT_EQ(count->finished, 1);

  // A text, a list and even the real 1.0 are refused as counts.
  for (const char* yaml : {"open: x", "idle: [1]", "finished: 1.0"}) {
    SCOPED_TRACE(yaml);
    EXPECT_FALSE(VotingCount::fromMap(yamlRecord(yaml), nullptr));
  }
  VotingCount full;
  full.open = std::numeric_limits<int64_t>::max();
  // Counting past the largest value keeps it there instead of wrapping to a negative count.
  full.countStatus("open");
  EXPECT_EQ(full.open, std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace zelvor
