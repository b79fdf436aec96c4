// SPDX-License-Identifier: GPL-3.0-or-later
// The ballot's comment boxes: which boxes a voting has, their state at each build (mandatory
// comments held open, a vote that asks for a comment), the counter and limit in characters, that
// a redraw reaches only the boxes of its id, what goes into the ballot; and a refreshed voting
// keeping the participant's unsent input.
#include "ui/voting/comment_box_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/voting.h"
#include "objects/voting_option.h"
#include "records_test_util.h"
#include "ui/voting/voting_controller.h"

namespace zelvor {
namespace {

using test::yamlRecord;
using BoxView = CommentBoxController::BoxView;

std::shared_ptr<Voting> readVoting(const std::string& rules, const std::string& type = "consensus-5") {
  auto v = Voting::fromMap(
      yamlRecord("id: v\ntype: " + type + "\noptions: [{id: a, name: A}, {id: b, name: B}]\ncomment_rules: " + rules));
  EXPECT_TRUE(v);
  return v;
}

TEST(CommentBoxRules, WhichBoxesAVotingHas) {
  const struct {
    const char* rules;
    bool votingBox;
    bool optionBoxes;
  } cases[] = {
      {"{acceptance: 1}", true, false},
      {"{acceptance: 2}", false, true},
      {"{acceptance: 3}", true, true},
      {"{acceptance: 4}", false, false},
      {"{}", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    auto v = readVoting(c.rules);
    EXPECT_EQ(CommentBoxController::hasVotingBox(*v), c.votingBox);
    for (const auto& o : v->options) EXPECT_EQ(CommentBoxController::hasOptionBox(*v, o), c.optionBoxes);
  }
  // No rules at all: neither.
  auto bare = Voting::fromMap(yamlRecord("id: v\noptions: [{id: a, name: A}]"));
  EXPECT_FALSE(CommentBoxController::hasVotingBox(*bare));
  EXPECT_FALSE(CommentBoxController::hasOptionBox(*bare, bare->options[0]));
}

TEST(CommentBoxRules, StateAtEachBuild) {
  // Mandate type 1: every option box open from the start, titled "erwünscht", not toggleable.
  auto all = readVoting("{acceptance: 3, mandate_type: 1, max_length: 200}");
  for (auto& o : all->options) {
    const BoxView view = CommentBoxController::forOption(*all->commentRules, o);
    EXPECT_TRUE(view.open);
    EXPECT_FALSE(view.toggleable);
    EXPECT_EQ(view.title, "Kommentar erwünscht");
    EXPECT_EQ(view.buttonLabel, "Kommentar verwerfen");
    EXPECT_EQ(view.maxLength, 200);
  }
  // The voting's own box is never requested by the rules: closed and toggleable.
  const BoxView votingBox = CommentBoxController::forVoting(*all);
  EXPECT_FALSE(votingBox.open);
  EXPECT_TRUE(votingBox.toggleable);
  EXPECT_EQ(votingBox.title, "Kommentar");
  EXPECT_EQ(votingBox.buttonLabel, "Kommentar verfassen");

  // Mandate type 2 with [0]: rating 0 opens the box; rating 3 with an empty text closes it again.
  auto some = readVoting("{acceptance: 2, mandate_type: 2, mandate_values: [0]}");
  auto c = std::make_shared<VotingController>();
  c->voting = some;
  std::vector<std::string> redrawn;
  for (const char* id : {"a", "b"}) c->commentBoxes->registerBox(id, [&redrawn, id] { redrawn.push_back(id); });
  auto& a = some->options[0];
  EXPECT_FALSE(CommentBoxController::forOption(*some->commentRules, a).open);
  c->setVotingValued("a", 0);
  BoxView view = CommentBoxController::forOption(*some->commentRules, a);
  EXPECT_TRUE(view.open);
  EXPECT_FALSE(view.toggleable);
  EXPECT_EQ(view.title, "Kommentar erwünscht");
  c->setVotingValued("a", 3);
  view = CommentBoxController::forOption(*some->commentRules, a);
  EXPECT_FALSE(view.open);
  EXPECT_TRUE(view.toggleable);
  EXPECT_EQ(view.title, "Kommentar");
  EXPECT_EQ(view.buttonLabel, "Kommentar verfassen");
  // Each vote change redrew that option's box only.
  EXPECT_EQ(redrawn, (std::vector<std::string>{"a", "a"}));

  // A text keeps the box open over a vote change; "verwerfen" closes it and keeps the text.
  CommentBoxController::toggle(*a.comment);
  a.comment->text = "Zu teuer";
  c->setVotingValued("a", 4);
  EXPECT_TRUE(CommentBoxController::forOption(*some->commentRules, a).open);
  CommentBoxController::toggle(*a.comment);
  EXPECT_FALSE(CommentBoxController::forOption(*some->commentRules, a).open);
  EXPECT_EQ(a.comment->text, "Zu teuer");
}

TEST(CommentBoxRules, LimitAndCounterCountCharacters) {
  const struct {
    int64_t maxLength;
    std::optional<int64_t> limit;
    const char* text;
    const char* counter;
  } cases[] = {
      {300, 300, "Grün", "4/300"},
      {5, 5, "Öl für ÄÜ", "9/5"},  // the counter counts what is there; the field clips
      {0, 0, "", "0/0"},
      {-1, std::nullopt, "Straße", "6"},
      {-7, std::nullopt, "€€€", "3"},  // below -1: no limit either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxLength);
    EXPECT_EQ(CommentBoxController::limitOf(c.maxLength), c.limit);
    EXPECT_EQ(CommentBoxController::counterText(c.text, c.limit), c.counter);
  }
}

TEST(CommentBoxRules, UpdateIdRedrawsOnlyThatIdAndRemovedBoxesStayQuiet) {
  CommentBoxController boxes;
  int a = 0, b = 0, voting = 0;
  boxes.registerBox("a", [&] { ++a; });
  const int tokenB = boxes.registerBox("b", [&] { ++b; });
  boxes.registerBox("v", [&] { ++voting; });
  boxes.updateId("a");
  boxes.updateId("a");
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(voting, 0);
  boxes.unregisterBox(tokenB);
  boxes.updateId("b");
  EXPECT_EQ(b, 0);
  boxes.updateId("unknown");
  EXPECT_EQ(a + voting, 2);
}

TEST(CommentBoxRules, OnlyOpenBoxesAreSent) {
  auto v = readVoting("{acceptance: 3}");
  auto& a = v->options[0];
  auto& b = v->options[1];
  a.comment->text = "  offen  ";
  a.comment->open = true;
  b.comment->text = "geschlossen";  // closed: kept, not sent
  v->votingComment->text = " Danke ";
  EXPECT_EQ(v->votingOptionToMap(a).find("comment")->asText(), "offen");
  EXPECT_EQ(v->votingOptionToMap(b).find("comment")->asText(), "");
  EXPECT_FALSE(v->ballotVotingComment());
  v->votingComment->open = true;
  EXPECT_EQ(v->ballotVotingComment(), "Danke");
}

TEST(RefreshedVoting, KeepsUnsentVotesAndCommentsByIds) {
  auto older = readVoting("{acceptance: 3, mandate_type: 2, mandate_values: [0]}");
  older->options[0].vote = 0;
  older->options[0].comment->open = true;
  older->options[0].comment->text = "Begründung";
  older->options[1].vote = -100;
  older->votingComment->open = true;
  older->votingComment->text = "Allgemein";

  // The fresh copy lists the options in another order, one option more, and asks for comments on
  // every option now.
  auto fresh = Voting::fromMap(yamlRecord(
      "id: v\ntype: consensus-5\noptions: [{id: b, name: B}, {id: c, name: C}, {id: a, name: A}]\n"
      "comment_rules: {acceptance: 3, mandate_type: 1}"));
  fresh->keepInputOf(*older);
  EXPECT_EQ(fresh->options[0].vote, -100);
  EXPECT_FALSE(fresh->options[1].vote);
  EXPECT_EQ(fresh->options[2].vote, 0);
  EXPECT_EQ(fresh->options[2].comment->text, "Begründung");
  EXPECT_TRUE(fresh->options[0].comment->open);  // requested now: held open
  EXPECT_TRUE(fresh->options[0].comment->requested);
  EXPECT_EQ(fresh->votingComment->text, "Allgemein");
  EXPECT_TRUE(fresh->votingComment->open);

  // Options that only the details carried survive a list refresh without them.
  auto listed = Voting::fromMap(yamlRecord("id: v\ntype: consensus-5"));
  listed->keepInputOf(*older);
  ASSERT_EQ(listed->options.size(), 2u);
  EXPECT_EQ(listed->options[0].vote, 0);
}

}  // namespace
}  // namespace zelvor
