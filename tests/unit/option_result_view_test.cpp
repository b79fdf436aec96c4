// SPDX-License-Identifier: GPL-3.0-or-later
// What the results screen shows per option: the marker (mean resistance or "–", thumb, vote
// count with the winner mark), the count lines and the bar chart, as tables.
#include <gtest/gtest.h>

#include "objects/voting.h"
#include "objects/voting_option.h"
#include "ui/voting/consensus_color.h"
#include "ui/voting/option_result_view.h"

namespace zelvor {
namespace {

using Kind = OptionResultView::MarkerKind;

// The options come from the map keys in sorted key order, each named after its id and given its
// counts; the fixed 12 participants and 1 invalid ballot feed the line tests.
Voting votingOf(const std::string& type, std::map<std::string, std::vector<VoteResult>> results) {
  Voting v;
  v.type = type;
  for (const auto& [id, _] : results) {
    VotingOption o;
    o.id = id;
    o.name = id;
    v.options.push_back(o);
  }
  for (auto& [id, counts] : results) v.votingResult.optionResults[id] = counts;
  v.votingResult.participants = 12;
  v.votingResult.invalid = 1;
  return v;
}

// Throws when the id is absent, so a mistyped id in a table row fails the test instead of handing
// back an unrelated option.
const VotingOption& option(const Voting& v, const std::string& id) {
  for (const auto& o : v.options)
    if (o.id == id) return o;
  throw std::runtime_error("no option " + id);
}

// Reading each pair as value then count, the first row's mean is (0·1 + 1·1 + 2·3) / 5 = 1.4 with
// the three -100 abstentions left out, shown as "1,4"; the second is (3·3 + 4·1) / 4 = 3.25, whose
// value rounds to 3.
TEST(OptionResultView, MarkersOfEachType) {
  struct Row {
    const char* name;
    std::string type;
    std::map<std::string, std::vector<VoteResult>> results;
    std::string optionId;
    Kind kind;
    std::optional<int64_t> value;
    std::optional<int64_t> colourIndex;
    std::string label;
    bool winner;
  };
  const Row rows[] = {
      {"consensus-3 mean 1.4 is yellow", "consensus-3", {{"a", {{0, 1}, {1, 1}, {2, 3}, {-100, 3}}}}, "a",
       Kind::consensusCircle, 1, 5, "1,4", false},
      {"consensus-5 mean 3.25 rounds to 3", "consensus-5", {{"a", {{3, 3}, {4, 1}}}}, "a", Kind::consensusCircle,
       3, 7, "3,25", false},
      {"abstentions only: no mean", "consensus-10", {{"a", {{-100, 4}}}}, "a", Kind::consensusCircle,
       std::nullopt, std::nullopt, "–", false},
      {"no counts at all: no mean", "consensus-10", {{"a", {}}}, "a", Kind::consensusCircle, std::nullopt,
       std::nullopt, "–", false},
      {"yes wins", "yes-no-rating", {{"a", {{1, 9}, {0, 2}, {-100, 1}}}}, "a", Kind::thumb, 1, std::nullopt, "",
       false},
      {"a tie is no", "yes-no-rating", {{"a", {{1, 3}, {0, 3}}}}, "a", Kind::thumb, 0, std::nullopt, "", false},
      {"no yes and no no: nothing", "yes-no-rating", {{"a", {{-100, 2}}}}, "a", Kind::none, std::nullopt,
       std::nullopt, "", false},
      {"single-choice tie: both win (a)", "single-choice", {{"a", {{1, 4}}}, {"b", {{1, 4}}}}, "a", Kind::count,
       std::nullopt, std::nullopt, "4", true},
      {"single-choice tie: both win (b)", "single-choice", {{"a", {{1, 4}}}, {"b", {{1, 4}}}}, "b", Kind::count,
       std::nullopt, std::nullopt, "4", true},
      {"abstentions do not win", "multiple-choice-2", {{"a", {{1, 5}}}, {"b", {{-100, 7}}}}, "b", Kind::count,
       std::nullopt, std::nullopt, "0", false},
      {"nothing chosen: no winner", "multiple-choice-all", {{"a", {}}, {"b", {}}}, "a", Kind::count,
       std::nullopt, std::nullopt, "0", false},
      {"unknown type: nothing", "ranking", {{"a", {{1, 5}}}}, "a", Kind::none, std::nullopt, std::nullopt, "",
       false},
  };
  // Every field of the marker is compared, with the row name in the message, so a failing row can
  // be told apart from its neighbours.
  for (const auto& r : rows) {
    const Voting v = votingOf(r.type, r.results);
    const auto m = OptionResultView::marker(v, option(v, r.optionId));
    EXPECT_EQ(m.kind, r.kind) << r.name;
    EXPECT_EQ(m.value, r.value) << r.name;
    EXPECT_EQ(m.colourIndex, r.colourIndex) << r.name;
    EXPECT_EQ(m.label, r.label) << r.name;
    EXPECT_EQ(m.winner, r.winner) << r.name;
  }
}

TEST(OptionResultView, LinesAndTitles) {
  // The counts 2 + 1 + 3 give six votes in all, abstentions included, while only the three at -100
  // count as abstentions.
  const Voting v = votingOf("consensus-5", {{"a", {{0, 2}, {4, 1}, {-100, 3}}}});
  EXPECT_EQ(OptionResultView::participantsLine(v), "Abgegebene Stimmzettel: 12");
  EXPECT_EQ(OptionResultView::invalidLine(v), "Ungültige Stimmzettel: 1");
  EXPECT_EQ(OptionResultView::votesLine(v, option(v, "a")), "Stimmen: 6");
  EXPECT_EQ(OptionResultView::abstentionsLine(v, option(v, "a")), "Enthaltungen: 3");
  const std::pair<const char*, const char*> titles[] = {{"consensus-3", "Widerstand-Punkte"},
                                                        {"consensus-10", "Widerstand-Punkte"},
                                                        {"yes-no-rating", "Zustimmung"},
                                                        {"single-choice", "Stimmen"},
                                                        {"multiple-choice-2", "Auswahl"},
                                                        {"ranking", "Auswahl"}};
  // Any type not listed for its own title, such as ranking, falls back to "Auswahl".
  for (const auto& [type, title] : titles) EXPECT_EQ(OptionResultView::tileTitle(type), title) << type;
}

TEST(OptionResultView, ChartColumnsAndBarsWithinSeventy) {
  const Voting v = votingOf("consensus-5", {{"a", {{0, 2}, {3, 4}, {-100, 1}}}});
  // A consensus-5 chart has one column per scale point 0 to 4 plus one for abstention (-100), six
  // in all, each with its colour index.
  const auto columns = OptionResultView::chart(v, option(v, "a"));
  ASSERT_EQ(columns.size(), 6u);
  const int64_t values[] = {0, 1, 2, 3, 4, -100};
  const int64_t indices[] = {0, 2, 4, 7, 10, -100};
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].value, values[i]);
    EXPECT_EQ(columns[i].colourIndex, indices[i]);
    EXPECT_GE(columns[i].barHeight, 0.0);
    EXPECT_LE(columns[i].barHeight, OptionResultView::kMaxBarHeight);
  }
  // The highest count gives a bar just under 70, the others in proportion.
  EXPECT_NEAR(columns[3].barHeight, 70.0, 0.01);
  EXPECT_NEAR(columns[0].barHeight, 35.0, 0.01);
  EXPECT_EQ(columns[5].label, "/");
  EXPECT_EQ(columns[5].barColour, ConsensusColor::kGrey);

  // With no counts at all, the three yes/no/abstain bars all stay at zero height.
  const Voting yesNo = votingOf("yes-no-rating", {{"a", {}}});
  const auto bars = OptionResultView::chart(yesNo, option(yesNo, "a"));
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].label, "Ja");
  EXPECT_EQ(bars[1].label, "NEIN");
  EXPECT_EQ(bars[2].label, "ENTHALTUNG");
  for (const auto& b : bars) EXPECT_EQ(b.barHeight, 0.0);

  // A single-choice voting gets no chart columns here, even with a default option that is not part
  // of the voting.
  EXPECT_TRUE(OptionResultView::chart(votingOf("single-choice", {{"a", {{1, 3}}}}), VotingOption{}).empty());
}

}  // namespace
}  // namespace zelvor
