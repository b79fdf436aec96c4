// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ConsensusColor: what the vote buttons show, as data. A vote maps to a colour index on the
// 11-step scale (green: no resistance, yellow, red: strongest resistance), a label text, the
// look of a square yes/no/abstention button, and the buttons of each inline row and of the vote
// pop-up per voting type. The GTK buttons only draw what these tables say.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvor {

class ConsensusColor {
 public:
  // Colours are ARGB.
  static constexpr uint32_t kWhite = 0xFFFFFFFF;
  static constexpr uint32_t kBlack = 0xFF000000;
  static constexpr uint32_t kGrey = 0xFF9E9E9E;
  static constexpr uint32_t kRed = 0xFFF44336;
  static constexpr uint32_t kGreen = 0xFF4CAF50;
  static constexpr int64_t kAbstention = -100;

  // The colour index of a vote: "consensus-3" and "consensus-5" map their points onto the
  // 11-step scale (anything else, none included, to -100); every other type keeps the value.
  static std::optional<int64_t> consensuColor(std::string_view type, std::optional<int64_t> value);
  // The scale's colour for an index: white for none, grey for any index outside 0..10.
  static uint32_t scaleColor(std::optional<int64_t> index);
  // The label of a button: the named value when given, else "?" (none), "/" (-100) or the
  // value in decimal.
  static std::string valueString(std::optional<int64_t> value,
                                 const std::optional<std::string>& namedValue = {});
  // The same colour at half opacity (a button that is not the chosen one).
  static uint32_t halfOpacity(uint32_t argb);

  // The image of a square button.
  enum class SquareImage { abstention, thumbDown, thumbUp, unknown };
  struct SquareLook {
    SquareImage image;
    // The image's text (" / ", " ? ") and its size relative to the base font size; empty for
    // the thumbs.
    std::string imageText;
    double imageTextScale;
    uint32_t imageColor;
    uint32_t fill;
    uint32_t labelColor;
    bool operator==(const SquareLook&) const = default;
  };
  static SquareLook squareButtonValues(std::optional<int64_t> value);

  // One button of a row: a circle (with its colour index) or a square (with its label).
  struct RowButton {
    bool square = false;
    int64_t value = 0;
    std::optional<int64_t> colourIndex;
    std::string label;
    bool operator==(const RowButton&) const = default;
  };
  // The inline row of an option card: "consensus-3", "consensus-5", "consensus-10" (only when
  // the ballot has space for the long list), "yes-no-rating"; empty for every other type.
  static std::vector<RowButton> embeddedRow(std::string_view type, bool hasSpaceForLongButtonsList);
  // The pop-up's content, line by line from the top: "yes-no-rating" (three squares, one a
  // line), "consensus-5" (abstention, then five circles with the pop-up's own colours),
  // "consensus-3", "consensus-10" and "single-choice" (abstention, 0, 1-3, 4-6, 7-9, 10);
  // empty for every other type.
  static std::vector<std::vector<RowButton>> popupLayout(std::string_view type);

  // The question a row answers, for screen readers ("Wie groß ist Dein Widerstand?").
  static std::string rowQuestion(std::string_view type);
  // The name a screen reader gives a vote control: "Widerstand 3 – <option>", "Enthaltung",
  // "Ja", "Nein", "noch nicht bewertet". Squares stand for yes/no; circles for points.
  static std::string accessibleName(bool square, std::optional<int64_t> value, const std::string& optionName);
};

}  // namespace zelvor
