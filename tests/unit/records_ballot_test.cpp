// SPDX-License-Identifier: GPL-3.0-or-later
// The ballot request: its fields, order and YAML text.
#include <gtest/gtest.h>

#include "message_type/ballot.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "records_test_util.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {
namespace {

using test::yamlRecord;

// When parsing fails, the failure is recorded and an empty voting is returned, so the test carries
// on instead of dereferencing null.
std::shared_ptr<Voting> voting(const char* yaml) {
  auto v = Voting::fromMap(yamlRecord(yaml));
  EXPECT_TRUE(v) << yaml;
  return v ? v : std::make_shared<Voting>();
}

TEST(RecordsBallot, SingleChoiceWithTheSecondOptionChosen) {
  VotingEvent event("42");
  auto v = voting(
      "id: '7'\ntype: single-choice\noptions: [{id: a, name: A}, {id: '2', name: B}, {id: c, name: C}]");
  // Only the chosen option gets the vote 1; the others stay without a vote and are written with an
  // empty value.
  v->setVoteSingle(v->options[1]);
  // Numeric-looking identifiers are quoted; options without a vote have nothing after "vote:";
  // without comment rules there are no comment keys; no Date.
  EXPECT_EQ(YamlWriter::write(ballot(event, *v)),
            "Message-Type: ballot\n"
            "Event-Id: \"42\"\n"
            "Voting-Id: \"7\"\n"
            "Votes:\n"
            "  - id: a\n"
            "    vote:\n"
            "  - id: \"2\"\n"
            "    vote: 1\n"
            "  - id: c\n"
            "    vote:\n");
}

// Acceptance 1 sends only the voting's Comment, 2 only the per-option comments, 3 both, and 0
// neither; option b's comment is closed and goes out as an empty comment key.
TEST(RecordsBallot, CommentsFollowAcceptance) {
  VotingEvent event("e-1");
  struct Case {
    const char* acceptance;
    const char* text;
  };
  const Case cases[] = {
      {"1",
       "Message-Type: ballot\nEvent-Id: e-1\nVoting-Id: v\nVotes:\n"
       "  - id: a\n    vote: 0\n  - id: b\n    vote: -100\n"
       "Comment: Gesamt\n"},
      {"2",
       "Message-Type: ballot\nEvent-Id: e-1\nVoting-Id: v\nVotes:\n"
       "  - id: a\n    vote: 0\n    comment: Zu teuer\n  - id: b\n    vote: -100\n    comment:\n"},
      {"3",
       "Message-Type: ballot\nEvent-Id: e-1\nVoting-Id: v\nVotes:\n"
       "  - id: a\n    vote: 0\n    comment: Zu teuer\n  - id: b\n    vote: -100\n    comment:\n"
       "Comment: Gesamt\n"},
      {"0",
       "Message-Type: ballot\nEvent-Id: e-1\nVoting-Id: v\nVotes:\n  - id: a\n    vote: 0\n  - id: b\n    "
       "vote: -100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acceptance);
    auto v = voting((std::string("id: v\ntype: consensus-3\noptions: [{id: a, name: A}, {id: b, name: B}]\n"
                                 "comment_rules: {acceptance: ") +
                     c.acceptance + "}")
                        .c_str());
    v->options[0].vote = 0;
    v->options[1].vote = -100;
    // Comment objects exist only where the acceptance allows them, so each assignment is guarded;
    // option a's surrounding spaces and the voting comment's trailing newline are trimmed on
    // output.
    if (v->options[0].comment) *v->options[0].comment = {"  Zu teuer ", true, false};
    if (v->options[1].comment) v->options[1].comment->text = "closed box";  // not sent
    if (v->votingComment) *v->votingComment = {"Gesamt\n", true, false};
    EXPECT_EQ(YamlWriter::write(ballot(event, *v)), c.text);
  }
}

TEST(RecordsBallot, ClosedVotingCommentIsNotSent) {
  VotingEvent event("e");
  // Acceptance 1 creates the voting comment, but giving it text alone does not open it, so no
  // Comment key is written and the key order stays fixed.
  auto v = voting("id: v\noptions: [{id: a, name: A}]\ncomment_rules: {acceptance: 1}");
  v->votingComment->text = "draft";
  const Value::Map map = ballot(event, *v);
  EXPECT_FALSE(map.contains("Comment"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Message-Type", "Event-Id", "Voting-Id", "Votes"}));
}

TEST(RecordsBallot, EachTypeByteExact) {
  VotingEvent event("amv-2025");
  const struct {
    const char* type;
    std::vector<std::optional<int64_t>> votes;
    const char* text;
  } cases[] = {
      {"yes-no-rating", {1, 0, std::nullopt},
       "  - id: a\n    vote: 1\n  - id: b\n    vote: 0\n  - id: c\n    vote:\n"},
      {"multiple-choice-2", {1, std::nullopt, 1},
       "  - id: a\n    vote: 1\n  - id: b\n    vote:\n  - id: c\n    vote: 1\n"},
      {"multiple-choice-all", {1, 1, 1},
       "  - id: a\n    vote: 1\n  - id: b\n    vote: 1\n  - id: c\n    vote: 1\n"},
      {"consensus-5", {0, 5, -100},
       "  - id: a\n    vote: 0\n  - id: b\n    vote: 5\n  - id: c\n    vote: -100\n"},
      {"consensus-10", {10, -100, 3},
       "  - id: a\n    vote: 10\n  - id: b\n    vote: -100\n  - id: c\n    vote: 3\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.type);
    auto v = voting((std::string("id: amv25-x\ntype: ") + row.type +
                     "\noptions: [{id: a, name: A}, {id: b, name: B}, {id: c, name: C}]")
                        .c_str());
    // The votes line up with the three options in order, and a missing vote becomes an empty value
    // after "vote:".
    for (size_t i = 0; i < row.votes.size(); ++i) v->options[i].vote = row.votes[i];
    EXPECT_EQ(YamlWriter::write(ballot(event, *v)),
              std::string("Message-Type: ballot\nEvent-Id: amv-2025\nVoting-Id: amv25-x\nVotes:\n") + row.text);
  }
}

}  // namespace
}  // namespace zelvor
