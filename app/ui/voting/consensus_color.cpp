// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/consensus_color.h"

#include <array>

namespace zelvor {

namespace {
// Eleven ARGB colours for the colour indices 0 through 10 that scaleColor looks up.
constexpr std::array<uint32_t, 11> kScale = {
    0xFF00FF00, 0xFF33FF00, 0xFF66FF00, 0xFF99FF00, 0xFFCCFF00, 0xFFFFFF00,
    0xFFFFCC00, 0xFFFF9900, 0xFFFF6600, 0xFFFF3300, 0xFFFF0000,
};

using RowButton = ConsensusColor::RowButton;

// A round button: no square, the vote value, its colour index and no label.
RowButton circle(int64_t value, int64_t colourIndex) {
  return {false, value, colourIndex, ""};
}
// A square button: the vote value, no colour index and a text label.
RowButton square(int64_t value, const std::string& label) {
  return {true, value, std::nullopt, label};
}

// The value selects an index by its position in the list. Example for consensus-5: value 3 picks
// the fourth entry, 7. A missing, negative or too-large value gives kAbstention.
std::optional<int64_t> mapPoints(std::optional<int64_t> value, std::initializer_list<int64_t> indices) {
  if (!value || *value < 0 || *value >= static_cast<int64_t>(indices.size()))
    return ConsensusColor::kAbstention;
  return *(indices.begin() + *value);
}
}  // namespace

// The 3-point and 5-point scales are spread over the eleven colours: for consensus-3, value 1
// becomes index 5. Any other type returns the value unchanged as the index.
std::optional<int64_t> ConsensusColor::consensuColor(std::string_view type, std::optional<int64_t> value) {
  if (type == "consensus-3") return mapPoints(value, {0, 5, 10});
  if (type == "consensus-5") return mapPoints(value, {0, 2, 4, 7, 10});
  return value;
}

uint32_t ConsensusColor::scaleColor(std::optional<int64_t> index) {
  // No index gives kWhite. Any index outside 0 through 10 gives kGrey.
  if (!index) return kWhite;
  if (*index < 0 || *index >= static_cast<int64_t>(kScale.size())) return kGrey;
  return kScale[static_cast<size_t>(*index)];
}

std::string ConsensusColor::valueString(std::optional<int64_t> value,
                                        const std::optional<std::string>& namedValue) {
  // A named value takes precedence. With none, a missing value shows "?", an abstention "/", and
  // any other value its digits.
  if (namedValue) return *namedValue;
  if (!value) return "?";
  if (*value == kAbstention) return "/";
  return std::to_string(*value);
}

uint32_t ConsensusColor::halfOpacity(uint32_t argb) {
  // Only the alpha byte is halved; the colour bytes stay. Example: alpha 0xFF becomes 0x7F,
  // because the integer division 255 / 2 gives 127.
  const uint32_t alpha = (argb >> 24) / 2;
  return (alpha << 24) | (argb & 0x00FFFFFF);
}

ConsensusColor::SquareLook ConsensusColor::squareButtonValues(std::optional<int64_t> value) {
  // Abstention, 0 and 1 each have their own look. Any other value, including none, falls to the
  // unknown look.
  if (value == kAbstention) return {SquareImage::abstention, " / ", 2.0, kWhite, kGrey, kWhite};
  if (value == 0) return {SquareImage::thumbDown, "", 1.0, kWhite, kRed, kWhite};
  if (value == 1) return {SquareImage::thumbUp, "", 1.0, kWhite, kGreen, kWhite};
  return {SquareImage::unknown, " ? ", 1.7, kBlack, kWhite, kBlack};
}

// Each type's inline row ends with the abstention button. consensus-3 and consensus-5 map their
// points onto the colour scale as consensuColor does. yes-no-rating uses labelled squares. Unknown
// types get an empty row.
std::vector<RowButton> ConsensusColor::embeddedRow(std::string_view type, bool hasSpaceForLongButtonsList) {
  if (type == "consensus-3")
    return {circle(0, 0), circle(1, 5), circle(2, 10), circle(kAbstention, kAbstention)};
  if (type == "consensus-5")
    return {circle(0, 0), circle(1, 2),  circle(2, 4),
            circle(3, 7), circle(4, 10), circle(kAbstention, kAbstention)};
  if (type == "consensus-10") {
    // The eleven-point row needs the space; without it the row is empty.
    if (!hasSpaceForLongButtonsList) return {};
    std::vector<RowButton> row;
    for (int64_t v = 0; v <= 10; ++v) row.push_back(circle(v, v));
    row.push_back(circle(kAbstention, kAbstention));
    return row;
  }
  if (type == "yes-no-rating") return {square(1, "Ja"), square(0, "NEIN"), square(kAbstention, "ENTHALTUNG")};
  return {};
}

std::vector<std::vector<RowButton>> ConsensusColor::popupLayout(std::string_view type) {
  if (type == "yes-no-rating")
    return {{square(kAbstention, "ENTHALTUNG")}, {square(1, "JA")}, {square(0, "NEIN")}};
  if (type == "consensus-5")
    // The pop-up spreads its five points wider over the scale than the inline row does.
    return {{square(kAbstention, "ENTHALTUNG")},
            {circle(0, 0), circle(1, 3), circle(2, 5), circle(3, 8), circle(4, 10)}};
  if (type == "consensus-3" || type == "consensus-10" || type == "single-choice") {
    // Lines built here: abstention; 0; then first = 1, 4, 7 give 1–3, 4–6 and 7–9; finally 10,
    // making six lines.
    std::vector<std::vector<RowButton>> lines{{square(kAbstention, "ENTHALTUNG")}, {circle(0, 0)}};
    for (int64_t first = 1; first <= 7; first += 3)
      lines.push_back({circle(first, first), circle(first + 1, first + 1), circle(first + 2, first + 2)});
    lines.push_back({circle(10, 10)});
    return lines;
  }
  return {};
}

std::string ConsensusColor::rowQuestion(std::string_view type) {
  // Any type starting with "consensus" gets the resistance question. substr on a shorter type
  // returns the whole type, which simply does not match.
  if (type.substr(0, 9) == "consensus") return "Wie groß ist Dein Widerstand?";
  if (type == "yes-no-rating") return "Deine Wahl";
  return "Deine Auswahl";
}

std::string ConsensusColor::accessibleName(bool square, std::optional<int64_t> value,
                                           const std::string& optionName) {
  // Squares are named only for yes (1) and no (0); a square with any other value reads as not yet
  // rated. A circle reads, for example, "Widerstand 3 – " followed by the option name, or just
  // "Widerstand 3" when the option name is empty.
  if (!value) return "noch nicht bewertet";
  if (*value == kAbstention) return "Enthaltung";
  if (square && *value == 1) return "Ja";
  if (square && *value == 0) return "Nein";
  if (square) return "noch nicht bewertet";
  std::string name = "Widerstand " + std::to_string(*value);
  if (!optionName.empty()) name += " \u2013 " + optionName;
  return name;
}

}  // namespace zelvor
