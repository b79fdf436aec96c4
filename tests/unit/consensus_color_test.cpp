// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/consensus_color.h"

#include <gtest/gtest.h>

namespace zelvor {
namespace {

using RowButton = ConsensusColor::RowButton;
using Look = ConsensusColor::SquareLook;
using Image = ConsensusColor::SquareImage;
// Shorthand for an empty optional in the tables below.
constexpr std::nullopt_t none = std::nullopt;
// The same constant serves as a vote value and as a colour index, and the rows pass it through
// unchanged.
constexpr int64_t kAbst = ConsensusColor::kAbstention;

// A round inline button: not square, carrying its vote value and colour index and no label.
RowButton circle(int64_t value, int64_t index) {
  return {false, value, index, ""};
}
// A square button carries a label instead of a colour index.
RowButton square(int64_t value, const char* label) {
  return {true, value, std::nullopt, label};
}

// consensuColor spreads a type's votes over the 0..10 scale: consensus-3 maps 0,1,2 to 0,5,10 and
// consensus-5 maps 0..4 to 0,2,4,7,10. For those two types out-of-range values and none become the
// abstention index, while consensus-10 and the other types pass the value through and keep none as
// none.
TEST(ConsensusColorTest, ConsensuColorMapsEachTypesPoints) {
  struct Case {
    const char* type;
    std::optional<int64_t> value;
    std::optional<int64_t> index;
  };
  const Case cases[] = {
      {"consensus-3", 0, 0},
      {"consensus-3", 1, 5},
      {"consensus-3", 2, 10},
      {"consensus-3", 3, kAbst},
      {"consensus-3", -1, kAbst},
      {"consensus-3", kAbst, kAbst},
      {"consensus-3", none, kAbst},
      {"consensus-5", 0, 0},
      {"consensus-5", 1, 2},
      {"consensus-5", 2, 4},
      {"consensus-5", 3, 7},
      {"consensus-5", 4, 10},
      {"consensus-5", 5, kAbst},
      {"consensus-5", none, kAbst},
      {"consensus-5", kAbst, kAbst},
      {"consensus-10", 0, 0},
      {"consensus-10", 7, 7},
      {"consensus-10", 10, 10},
      {"consensus-10", none, none},
      {"consensus-10", kAbst, kAbst},
      {"yes-no-rating", 1, 1},
      {"single-choice", 42, 42},
      {"", none, none},
  };
  // The message names type and value, since a failure inside the loop would otherwise point only
  // here.
  for (const auto& c : cases)
    EXPECT_EQ(ConsensusColor::consensuColor(c.type, c.value), c.index)
        << c.type << " " << (c.value ? std::to_string(*c.value) : "none");
}

TEST(ConsensusColorTest, ScaleRunsGreenYellowRedWithWhiteForNoneAndGreyOtherwise) {
  // Eleven expected colours, one per scale index from 0 to 10.
  const uint32_t scale[] = {0xFF00FF00, 0xFF33FF00, 0xFF66FF00, 0xFF99FF00, 0xFFCCFF00, 0xFFFFFF00,
                            0xFFFFCC00, 0xFFFF9900, 0xFFFF6600, 0xFFFF3300, 0xFFFF0000};
  for (int64_t i = 0; i <= 10; ++i) EXPECT_EQ(ConsensusColor::scaleColor(i), scale[i]) << i;
  // none is white; every index outside 0..10, abstention included, is grey.
  EXPECT_EQ(ConsensusColor::scaleColor(none), 0xFFFFFFFFu);
  for (int64_t i : {kAbst, int64_t{-1}, int64_t{11}, int64_t{100}})
    EXPECT_EQ(ConsensusColor::scaleColor(i), ConsensusColor::kGrey) << i;
  // The abstention circle of a consensus-3 row is grey through its index, not white.
  EXPECT_EQ(ConsensusColor::scaleColor(ConsensusColor::consensuColor("consensus-3", none)),
            ConsensusColor::kGrey);
  // For consensus-10 none stays none and so shows white, unlike the consensus-3 case just above.
  EXPECT_EQ(ConsensusColor::scaleColor(ConsensusColor::consensuColor("consensus-10", none)), 0xFFFFFFFFu);
  // halfOpacity replaces the top byte 0xFF with 0x7F and keeps the low 24 bits: 0xFFFF6600 becomes
  // 0x7FFF6600.
  EXPECT_EQ(ConsensusColor::halfOpacity(0xFFFF6600), 0x7FFF6600u);
  EXPECT_EQ(ConsensusColor::halfOpacity(0xFFFFFFFF), 0x7FFFFFFFu);
}

TEST(ConsensusColorTest, ValueStringNamesNoneAbstentionAndNumbers) {
  // none prints "?", abstention "/", and any other number its decimal digits, negatives included.
  EXPECT_EQ(ConsensusColor::valueString(none), "?");
  EXPECT_EQ(ConsensusColor::valueString(kAbst), "/");
  EXPECT_EQ(ConsensusColor::valueString(0), "0");
  EXPECT_EQ(ConsensusColor::valueString(10), "10");
  EXPECT_EQ(ConsensusColor::valueString(-3), "-3");
  // A named value wins over everything, even over none.
  EXPECT_EQ(ConsensusColor::valueString(1, std::string("Ja")), "Ja");
  EXPECT_EQ(ConsensusColor::valueString(none, std::string("ENTHALTUNG")), "ENTHALTUNG");
  // An empty name still wins, giving an empty text rather than "3".
  EXPECT_EQ(ConsensusColor::valueString(3, std::string("")), "");
}

TEST(ConsensusColorTest, SquareButtonValuesPerVote) {
  const uint32_t W = ConsensusColor::kWhite, B = ConsensusColor::kBlack;
  // Of the four looks only abstention has a text of its own and a scale of 2.0.
  const Look abstention{Image::abstention, " / ", 2.0, W, ConsensusColor::kGrey, W};
  const Look no{Image::thumbDown, "", 1.0, W, ConsensusColor::kRed, W};
  const Look yes{Image::thumbUp, "", 1.0, W, ConsensusColor::kGreen, W};
  const Look unknown{Image::unknown, " ? ", 1.7, B, W, B};
  EXPECT_EQ(ConsensusColor::squareButtonValues(kAbst), abstention);
  EXPECT_EQ(ConsensusColor::squareButtonValues(0), no);
  EXPECT_EQ(ConsensusColor::squareButtonValues(1), yes);
  // none and any value other than abstention, 0 and 1 all get the same unknown look.
  for (std::optional<int64_t> v :
       {std::optional<int64_t>{}, std::optional<int64_t>{2}, std::optional<int64_t>{-1}})
    EXPECT_EQ(ConsensusColor::squareButtonValues(v), unknown);
}

TEST(ConsensusColorTest, InlineRowsPerType) {
  using Row = std::vector<RowButton>;
  // The consensus-3 row uses the same indices as consensuColor, with an abstention circle at the
  // end.
  EXPECT_EQ(ConsensusColor::embeddedRow("consensus-3", false),
            (Row{circle(0, 0), circle(1, 5), circle(2, 10), circle(kAbst, kAbst)}));
  const Row five{circle(0, 0), circle(1, 2), circle(2, 4), circle(3, 7), circle(4, 10), circle(kAbst, kAbst)};
  EXPECT_EQ(ConsensusColor::embeddedRow("consensus-5", false), five);
  // Whether there is room makes no difference for consensus-5.
  EXPECT_EQ(ConsensusColor::embeddedRow("consensus-5", true), five);
  Row ten;
  for (int64_t v = 0; v <= 10; ++v) ten.push_back(circle(v, v));
  ten.push_back(circle(kAbst, kAbst));
  EXPECT_EQ(ConsensusColor::embeddedRow("consensus-10", true), ten);
  // Without room for eleven buttons the ballot offers the pop-up only.
  EXPECT_TRUE(ConsensusColor::embeddedRow("consensus-10", false).empty());
  // The inline squares run yes, no, abstention and label yes "Ja", while the pop-up below spells
  // it "JA".
  EXPECT_EQ(ConsensusColor::embeddedRow("yes-no-rating", true),
            (Row{square(1, "Ja"), square(0, "NEIN"), square(kAbst, "ENTHALTUNG")}));
  // Other types, an unknown consensus-7 and the empty type included, have no inline row.
  for (const char* type : {"single-choice", "multiple-choice-2", "consensus-7", ""})
    EXPECT_TRUE(ConsensusColor::embeddedRow(type, true).empty()) << type;
}

TEST(ConsensusColorTest, PopupLayoutsPerType) {
  using Lines = std::vector<std::vector<RowButton>>;
  // The abstention square stands alone on the first line, above the vote buttons.
  EXPECT_EQ(ConsensusColor::popupLayout("yes-no-rating"),
            (Lines{{square(kAbst, "ENTHALTUNG")}, {square(1, "JA")}, {square(0, "NEIN")}}));
  // The pop-up's consensus-5 colours differ from the inline row's: 3 is index 8, not 7.
  EXPECT_EQ(ConsensusColor::popupLayout("consensus-5"),
            (Lines{{square(kAbst, "ENTHALTUNG")},
                   {circle(0, 0), circle(1, 3), circle(2, 5), circle(3, 8), circle(4, 10)}}));
  // Abstention, then 0 alone, three lines of three, then 10 alone, each value with its own number
  // as colour index.
  const Lines portrait{{square(kAbst, "ENTHALTUNG")},
                       {circle(0, 0)},
                       {circle(1, 1), circle(2, 2), circle(3, 3)},
                       {circle(4, 4), circle(5, 5), circle(6, 6)},
                       {circle(7, 7), circle(8, 8), circle(9, 9)},
                       {circle(10, 10)}};
  // consensus-3 and single-choice share this 0..10 layout, so the pop-up offers values that the
  // inline consensus-3 row does not.
  for (const char* type : {"consensus-3", "consensus-10", "single-choice"})
    EXPECT_EQ(ConsensusColor::popupLayout(type), portrait) << type;
  // Types without a layout give an empty list, a bare "consensus" included.
  for (const char* type : {"multiple-choice-all", "consensus", ""})
    EXPECT_TRUE(ConsensusColor::popupLayout(type).empty()) << type;
}

TEST(ConsensusColorTest, AccessibleNamesAndQuestions) {
  // A round button reads "Widerstand <value> – <title>" and drops the dash part for an empty
  // title; a square one reads "Ja" or "Nein"; abstention and none get fixed texts whatever the
  // shape.
  EXPECT_EQ(ConsensusColor::accessibleName(false, 3, "Grillfest"), "Widerstand 3 \u2013 Grillfest");
  EXPECT_EQ(ConsensusColor::accessibleName(false, 0, ""), "Widerstand 0");
  EXPECT_EQ(ConsensusColor::accessibleName(false, kAbst, "Grillfest"), "Enthaltung");
  EXPECT_EQ(ConsensusColor::accessibleName(true, kAbst, "Grillfest"), "Enthaltung");
  EXPECT_EQ(ConsensusColor::accessibleName(true, 1, "Grillfest"), "Ja");
  EXPECT_EQ(ConsensusColor::accessibleName(true, 0, "Grillfest"), "Nein");
  EXPECT_EQ(ConsensusColor::accessibleName(false, none, "Grillfest"), "noch nicht bewertet");
  EXPECT_EQ(ConsensusColor::accessibleName(true, none, "Grillfest"), "noch nicht bewertet");
  // The question depends only on the type.
  EXPECT_EQ(ConsensusColor::rowQuestion("consensus-10"), "Wie groß ist Dein Widerstand?");
  EXPECT_EQ(ConsensusColor::rowQuestion("yes-no-rating"), "Deine Wahl");
}

}  // namespace
}  // namespace zelvor
