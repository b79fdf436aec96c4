// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// OptionResultView: what the results screen shows for a voting and each of its options, worked
// out from the counted result without any toolkit: the summary lines, the tile title, the
// result marker (mean resistance, thumb, or vote count with the winner mark), the count lines
// and the bar chart's columns.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvor {

struct Voting;
struct VotingOption;

class OptionResultView {
 public:
  static constexpr const char* kSummaryTitle = "Zusammenfassung der Auswertung";
  static constexpr double kMaxBarHeight = 70.0;
  // Shown instead of a mean resistance when no vote was counted (abstentions only, or none).
  static constexpr const char* kNoMean = "–";

  enum class MarkerKind { none, consensusCircle, thumb, count };
  struct Marker {
    MarkerKind kind = MarkerKind::none;
    // consensusCircle: the rounded mean (none when there is no mean) and its colour index.
    std::optional<int64_t> value;
    std::optional<int64_t> colourIndex;
    // consensusCircle: the mean as written ("1,4"), or kNoMean; count: the number.
    std::string label;
    // count: this option has the most yes votes (and that number is above 0).
    bool winner = false;
  };
  struct Column {
    int64_t value = 0;
    // Consensus charts: the colour index of the bar and the circle; yes-no: none.
    std::optional<int64_t> colourIndex;
    // Yes-no charts: the bar's colour (ARGB) and the square's label.
    uint32_t barColour = 0;
    std::string label;
    int64_t count = 0;
    double barHeight = 0;  // 0 to kMaxBarHeight
  };

  static std::string participantsLine(const Voting& voting);
  static std::string invalidLine(const Voting& voting);
  // "Widerstand-Punkte", "Zustimmung", "Stimmen" or "Auswahl".
  static std::string tileTitle(const std::string& type);
  static Marker marker(const Voting& voting, const VotingOption& option);
  static std::string votesLine(const Voting& voting, const VotingOption& option);
  static std::string abstentionsLine(const Voting& voting, const VotingOption& option);
  // The chart's columns (empty for types without a chart).
  static std::vector<Column> chart(const Voting& voting, const VotingOption& option);
  // Whether the type is a consensus scale.
  static bool isConsensus(const std::string& type);
};

}  // namespace zelvor
