// SPDX-License-Identifier: GPL-3.0-or-later
// Votings and options: reading, comment boxes, setting votes, ballot entries, status icons,
// voting types and client data.
#include <gtest/gtest.h>

#include "objects/client_data.h"
#include "objects/voting.h"
#include "objects/voting_type.h"
#include "records_test_util.h"
#include "test_support.h"

namespace zelvor {
namespace {

using test::yamlRecord;

// Prints the reason on failure and falls back to a default Voting, so the caller can dereference
// the result either way.
std::shared_ptr<Voting> readVoting(const char* yaml) {
  std::string error;
  auto voting = Voting::fromMap(yamlRecord(yaml), &error);
  EXPECT_TRUE(voting) << error;
  return voting ? voting : std::make_shared<Voting>();
}

// A voting of the given type with options a, b, c.
std::shared_ptr<Voting> votingOfType(const std::string& type) {
  // The type is spliced into the YAML as written, so any type text, valid or not, reaches
  // Voting::fromMap with the same three options a, b and c.
  return readVoting(("id: v1\ntype: " + type +
                     "\noptions:\n  - {id: a, name: A}\n  - {id: b, name: B}\n"
                     "  - {id: c, name: C}\n")
                        .c_str());
}

TEST(RecordsVoting, ReadsItsFieldsWithDefaults) {
  auto v = readVoting(R"(
id: ' v-1 '
title: 42
status: open
type: consensus-5
period_end: 2024-03-05T14:07:00+01:00
options:
  - {id: 7, name: ' Seven '}
  - {name: Nameless id}
client_data: "description: Hello\nvoting-sort-order: [b, 3]"
)");
  EXPECT_EQ(v->id, "v-1");
  // The integer title 42 is kept as its text.
  EXPECT_EQ(v->title, "42");
  EXPECT_EQ(v->status, "open");
  EXPECT_EQ(v->type, "consensus-5");
  ASSERT_TRUE(v->periodEnd);
  // The hour reads 14, as written beside its +01:00 offset.
  EXPECT_EQ(v->periodEnd->hour(), 14);
  ASSERT_EQ(v->options.size(), 2u);
  EXPECT_EQ(v->options[0].id, "7");  // the integer 7 gives the identifier "7"
  // Option names are trimmed like identifiers.
  EXPECT_EQ(v->options[0].name, "Seven");
  EXPECT_EQ(v->options[1].id, "null");
  EXPECT_FALSE(v->options[0].vote);
  EXPECT_EQ(v->clientData.description, "Hello");
  EXPECT_EQ(v->clientData.votingSortOrder, (std::vector<std::string>{"b", "3"}));
  // Without comment_rules there are neither rules nor a voting comment box.
  EXPECT_FALSE(v->commentRules);
  EXPECT_FALSE(v->votingComment);

  auto empty = readVoting("{}");
  EXPECT_EQ(empty->id, "");
  // Missing title, status and type read as "n.a", without the trailing dot that a Group's missing
  // name has.
  EXPECT_EQ(empty->title, "n.a");
  EXPECT_EQ(empty->status, "n.a");
  EXPECT_EQ(empty->type, "n.a");
  EXPECT_FALSE(empty->periodEnd);
  EXPECT_TRUE(empty->options.empty());
  // A missing voting_result gives an empty result with 0 participants.
  EXPECT_EQ(empty->votingResult.participants, 0);
}

TEST(RecordsVoting, SkipsMalformedOptionsAndKeepsTheOthers) {
  test::LogCapture log;
  auto v = readVoting(R"(
id: v
options:
  - {id: a, name: A}
  - just a text
  - {id: b, name: 5}
  - {id: c}
  - {id: [x], name: D}
  - {id: e, name: E, client_data: [1]}
  - {id: f, name: F}
)");
  // Of the seven items, the text, b with the integer name 5, c without a name, the list id and e
  // with list client data are each logged and skipped, leaving a and f.
  ASSERT_EQ(v->options.size(), 2u);
  EXPECT_EQ(v->options[0].id, "a");
  EXPECT_EQ(v->options[1].id, "f");
  size_t errors = 0;
  for (const auto& line : log.lines())
    if (line.find("Voting [ERROR]: Voting fromMap -> create votingOptions -> error: ") != std::string::npos)
      ++errors;
  EXPECT_EQ(errors, 5u);
}

TEST(RecordsVoting, CommentBoxesFollowAcceptance) {
  // Columns: whether the voting has its own comment box, whether every option has one, and whether
  // those option boxes start open and requested.
  struct Case {
    const char* rules;
    bool votingBox;
    bool optionBoxes;
    bool optionBoxesOpenAndRequested;
  };
  // acceptance 1 gives the voting box, 2 the option boxes, 3 both, and 4 or none neither;
  // mandate_type 1 opens and requests the option boxes at once, while 2, whose need depends on the
  // vote given, leaves them closed; quoted numbers count as integers.
  const Case cases[] = {
      {"{acceptance: 1}", true, false, false},
      {"{acceptance: 2}", false, true, false},
      {"{acceptance: 2, mandate_type: 1}", false, true, true},
      {"{acceptance: 3, mandate_type: 1}", true, true, true},
      {"{acceptance: '3', mandate_type: '2'}", true, true, false},
      {"{acceptance: 4, mandate_type: 1}", false, false, false},
      {"{}", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    auto v = readVoting(
        (std::string("id: v\noptions: [{id: a, name: A}, {id: b, name: B}]\ncomment_rules: ") + c.rules)
            .c_str());
    ASSERT_TRUE(v->commentRules);
    ASSERT_EQ(v->votingComment.has_value(), c.votingBox);
    if (c.votingBox) {
      // The voting's own box starts closed and not requested.
      EXPECT_FALSE(v->votingComment->open);
      EXPECT_FALSE(v->votingComment->requested);
    }
    for (const auto& option : v->options) {
      ASSERT_EQ(option.comment.has_value(), c.optionBoxes);
      if (c.optionBoxes) {
        EXPECT_EQ(option.comment->open, c.optionBoxesOpenAndRequested);
        EXPECT_EQ(option.comment->requested, c.optionBoxesOpenAndRequested);
      }
    }
  }
}

TEST(RecordsVoting, MalformedVotings) {
  const char* cases[] = {
      "id: 5",                    // the id must be a text
      "id: [a]",                  //
      "id: v\nclient_data: [x]",  // client data of the wrong kind
      "id: v\nclient_data: 'description: [1]'",
      "id: v\noptions: {a: 1}",     // options that are no list
      "id: v\nvoting_result: [1]",  //
      "id: v\nvoting_result: {participants: many}",
      "id: v\ncomment_rules: [1]",  // comment rules that are no map
      "id: v\ncomment_rules: {mandate_values: [x]}",
      "id: v\ntitle: {a: b}",    // no written form
      "id: v\ncreated_by: [a]",  // checked even though not kept
  };
  for (const char* yaml : cases) {
    SCOPED_TRACE(yaml);
    std::string error;
    EXPECT_FALSE(Voting::fromMap(yamlRecord(yaml), &error));
    EXPECT_FALSE(error.empty());
  }
  // A scalar in place of a map is refused.
  EXPECT_FALSE(Voting::fromMap(Value(3), nullptr));
}

TEST(RecordsVoting, ListSkipsMalformedItemsAndWarnsOnNonLists) {
  test::LogCapture log;
  // 7 is item 1 and {id: 5} item 2, counting from zero; both are skipped.
  const Value reply = yamlRecord("Votings: [{id: a}, 7, {id: 5}, {id: b}]\nOther: text");
  auto votings = Voting::listFromValue(reply.get("Votings"), "test");
  ASSERT_EQ(votings.size(), 2u);
  EXPECT_EQ(votings[0]->id, "a");
  EXPECT_EQ(votings[1]->id, "b");
  EXPECT_TRUE(log.contains("Voting [ERROR]: test -> Voting fromMap -> error in item 1"));
  EXPECT_TRUE(log.contains("error in item 2"));

  EXPECT_TRUE(Voting::listFromValue(reply.get("Other"), "test").empty());
  EXPECT_TRUE(log.contains("Voting [WARNING]:  test; the votings are not a list => no votings"));
  // A null pointer, as for a missing key, gives no votings.
  EXPECT_TRUE(Voting::listFromValue(nullptr, "test").empty());
}

TEST(RecordsVoting, SetVoteSingleChoosesExactlyOne) {
  auto v = votingOfType("single-choice");
  // Preset votes on c and a show that every other option loses its vote, whatever it was.
  v->options[2].vote = 1;
  v->options[0].vote = 0;
  v->setVoteSingle(v->options[1]);
  EXPECT_FALSE(v->options[0].vote);
  EXPECT_EQ(v->options[1].vote, 1);
  EXPECT_FALSE(v->options[2].vote);
  // A copy of an option names the voting's own option by its identifier.
  VotingOption copy = v->options[0];
  v->setVoteSingle(copy);
  EXPECT_EQ(v->options[0].vote, 1);
  EXPECT_FALSE(v->options[1].vote);
}

TEST(RecordsVoting, SetVoteMultiRespectsTheTypesLimit) {
  struct Case {
    const char* type;
    int accepted;  // how many of a, b, c are accepted in turn
  };
  // multiple-choice-2 accepts two and -all all three; a bare type, 0 or a non-number allows none,
  // and -1 allows one.
  const Case cases[] = {
      {"multiple-choice-2", 2}, {"multiple-choice-all", 3}, {"multiple-choice", 0},
      {"multiple-choice-0", 0}, {"multiple-choice-x", 0},   {"multiple-choice-1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto v = votingOfType(c.type);
    int accepted = 0;
    for (auto& option : v->options) {
      const bool done = v->setVoteMulti(option, true);
      // setVoteMulti reports true exactly when the option's vote became 1.
      EXPECT_EQ(done, option.vote == 1);
      accepted += done;
    }
    EXPECT_EQ(accepted, c.accepted);
  }
}

TEST(RecordsVoting, DeselectClearsExactlyThatOption) {
  test::LogCapture log;
  auto v = votingOfType("multiple-choice-all");
  for (auto& option : v->options) ASSERT_TRUE(v->setVoteMulti(option, true));
  EXPECT_TRUE(log.contains("setVoteMulti; selected: true; votes: 2;"));
  // The copy names option b by its identifier, so deselecting it clears the voting's own b.
  VotingOption copyOfB = v->options[1];
  EXPECT_TRUE(v->setVoteMulti(copyOfB, false));
  EXPECT_EQ(v->options[0].vote, 1);
  EXPECT_FALSE(v->options[1].vote);
  EXPECT_EQ(v->options[2].vote, 1);
  // After deselecting, a limited type accepts again.
  auto two = votingOfType("multiple-choice-2");
  ASSERT_TRUE(two->setVoteMulti(two->options[0], true));
  ASSERT_TRUE(two->setVoteMulti(two->options[1], true));
  // With two selected, the limit of two is reached and c is refused.
  ASSERT_FALSE(two->setVoteMulti(two->options[2], true));
  ASSERT_TRUE(two->setVoteMulti(two->options[0], false));
  // Clearing a frees a place, so c is now accepted.
  EXPECT_TRUE(two->setVoteMulti(two->options[2], true));
}

TEST(RecordsVoting, VotingOptionToMapAndBallotComment) {
  // acceptance 3 gives the option a comment box, which starts closed.
  auto v = readVoting("id: v\noptions: [{id: a, name: A}]\ncomment_rules: {acceptance: 3}");
  VotingOption& a = v->options[0];
  // With no vote the map holds a null vote, and the closed box sends an empty comment.
  EXPECT_EQ(Value(v->votingOptionToMap(a)), yamlRecord("{id: a, vote: ~, comment: ''}"));
  a.vote = -100;
  a.comment->text = "  why  ";
  EXPECT_EQ(Value(v->votingOptionToMap(a)).get("comment")->asText(), "");  // a closed box sends ""
  a.comment->open = true;
  // Once the box is open, its text is sent trimmed.
  EXPECT_EQ(Value(v->votingOptionToMap(a)), yamlRecord("{id: a, vote: -100, comment: why}"));
  a.comment.reset();  // an option without a box counts as closed
  EXPECT_EQ(v->votingOptionToMap(a).find("comment")->asText(), "");

  // No text yet gives no ballot comment.
  EXPECT_FALSE(v->ballotVotingComment());
  v->votingComment->text = " all fine \n";
  EXPECT_FALSE(v->ballotVotingComment());  // closed
  v->votingComment->open = true;
  // The open box's text is sent without its surrounding spaces and newline.
  EXPECT_EQ(v->ballotVotingComment(), "all fine");
  v->commentRules->acceptance = 2;
  // With acceptance 2 the voting comment is no longer offered, although the box is open and
  // filled.
  EXPECT_FALSE(v->ballotVotingComment());

  auto plain = readVoting("id: v\noptions: [{id: a, name: A}]");
  // Without comment rules the map holds only id and vote, with no comment key.
  EXPECT_EQ(plain->votingOptionToMap(plain->options[0]).size(), 2u);
  EXPECT_FALSE(plain->ballotVotingComment());
}

TEST(RecordsVoting, CommentRequiredForOption) {
  // mandate_type 2 requires a comment for the votes listed in mandate_values.
  auto rules = CommentRules::fromMap(yamlRecord("mandate_type: 2\nmandate_values: [0, -100]"));
  ASSERT_TRUE(rules);
  VotingOption option;
  EXPECT_FALSE(VotingComment::commentRequiredForOption(*rules, option));  // no vote
  for (auto [vote, required] : {std::pair{0, true}, {-100, true}, {1, false}, {2, false}}) {
    option.vote = vote;
    EXPECT_EQ(VotingComment::commentRequiredForOption(*rules, option), required) << vote;
  }
  rules->mandateType = 1;
  option.vote = 0;
  // With mandate_type 1 the listed vote 0 no longer requires a comment through this check.
  EXPECT_FALSE(VotingComment::commentRequiredForOption(*rules, option));
}

TEST(RecordsVoting, StatusIcon) {
  using S = VotingStatusIcon::Symbol;
  using C = VotingStatusIcon::Colour;
  // Each status maps to a symbol, a colour and a number; a status outside the first four, such as
  // "n.a", gets the unknown symbol.
  const std::pair<const char*, VotingStatusIcon> cases[] = {
      {"open", {S::StopCircleOutlined, C::Red, 1.0}},
      {"closed", {S::CheckCircleOutlined, C::Green, 1.0}},
      {"finished", {S::BarChartOutlined, C::Black, 0.54}},
      {"idle", {S::PlayCircleFilled, C::Black, 0.45}},
      {"n.a", {S::DeviceUnknown, C::Black, 0.45}},
  };
  for (const auto& [status, icon] : cases) {
    Voting v;
    v.status = status;
    EXPECT_EQ(v.statusIcon(), icon) << status;
  }
}

TEST(RecordsVotingType, Questions) {
  struct Case {
    const char* type;
    bool multiple;
    int64_t count;
    bool consensus;
  };
  // Only digits after "multiple-choice-" give a count, and "all" gives 9999; no digits, a trailing
  // letter or a number beyond 64 bits give -1, and consensus-10 is the one consensus type here.
  const Case cases[] = {
      {"multiple-choice-2", true, 2, false},   {"multiple-choice-all", true, 9999, false},
      {"multiple-choice", true, -1, false},    {"multiple-choice-", true, -1, false},
      {"multiple-choice-2x", true, -1, false}, {"multiple-choice-99999999999999999999", true, -1, false},
      {"single-choice", false, -1, false},     {"consensus-10", false, -1, true},
      {"yes-no-rating", false, -1, false},     {"", false, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(VotingType::isMultipleChoice(c.type), c.multiple);
    EXPECT_EQ(VotingType::getMultipleChoiceCountFromType(c.type), c.count);
    EXPECT_EQ(VotingType::isConsensus(c.type), c.consensus);
  }
}

TEST(RecordsClientData, FromYaml) {
  // Client data arrives as a YAML text inside the record; it is parsed, its texts are trimmed, and
  // the integer 7 in the sort order becomes "7".
  auto full = ClientData::fromYaml(
      Value("description: ' Text '\nshort-description: Short\nlink-url: https://example.org\n"
            "voting-sort-order: [a, 7]\ndata-rev: 3\nimage: x.png\nlink-name: Web"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->description, "Text");
  EXPECT_EQ(full->shortDescription, "Short");
  EXPECT_EQ(full->linkUrl, "https://example.org");
  EXPECT_EQ(full->votingSortOrder, (std::vector<std::string>{"a", "7"}));

  test::LogCapture log;
  // Absent, a map and a text that does not parse give empty data.
  for (const Value& v :
       {Value(), Value(Value::Map{{"description", "ignored"}}), Value(""), Value("a: [unclosed")}) {
    // An empty text also gives empty data rather than a failure.
    auto data = ClientData::fromYaml(v);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->description, "");
    EXPECT_TRUE(data->votingSortOrder.empty());
  }
  // The text that does not parse is logged by YamlConverter.
  EXPECT_TRUE(log.contains("YamlConverter"));

  // An integer or a list instead of a text, or a parsed text whose fields have the wrong kind,
  // fails with a reason, unlike the unparsable text above.
  for (const Value& v : {Value(5), Value(Value::List{}), Value("description: [x]"), Value("data-rev: x"),
                         Value("voting-sort-order: a"), Value("voting-sort-order: [[a]]")}) {
    SCOPED_TRACE(v.toString());
    std::string error;
    EXPECT_FALSE(ClientData::fromYaml(v, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zelvor
