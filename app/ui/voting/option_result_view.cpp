// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/option_result_view.h"

#include <algorithm>
#include <cmath>

#include "objects/voting.h"
#include "objects/voting_option.h"
#include "ui/voting/consensus_color.h"
#include "utils/s_utils.h"

namespace zelvor {

bool OptionResultView::isConsensus(const std::string& type) {
  // Only the three consensus scales; yes-no and the choice types take their own branches in marker
  // and chart.
  return type == "consensus-3" || type == "consensus-5" || type == "consensus-10";
}

std::string OptionResultView::participantsLine(const Voting& voting) {
  return "Abgegebene Stimmzettel: " + std::to_string(voting.votingResult.participants);
}

std::string OptionResultView::invalidLine(const Voting& voting) {
  return "Ungültige Stimmzettel: " + std::to_string(voting.votingResult.invalid);
}

std::string OptionResultView::tileTitle(const std::string& type) {
  if (isConsensus(type)) return "Widerstand-Punkte";
  if (type == "yes-no-rating") return "Zustimmung";
  if (type == "single-choice") return "Stimmen";
  return "Auswahl";
}

OptionResultView::Marker OptionResultView::marker(const Voting& voting, const VotingOption& option) {
  const auto& result = voting.votingResult;
  Marker m;
  if (isConsensus(voting.type)) {
    m.kind = MarkerKind::consensusCircle;
    // Without counted votes there is no mean: nothing is rounded or coloured from it.
    if (const auto mean = result.resistance(option.id); mean && std::isfinite(*mean)) {
      // The mean is rounded to the nearest whole point, halves away from zero: 1.4 gives 1 and 2.5
      // gives 3. The colour index comes from the rounded value, the label from the unrounded mean.
      m.value = static_cast<int64_t>(std::llround(*mean));
      m.colourIndex = ConsensusColor::consensuColor(voting.type, m.value);
      m.label = SUtils::formatDouble(*mean);
    } else {
      m.label = kNoMean;
    }
    return m;
  }
  if (voting.type == "yes-no-rating") {
    const int64_t yes = result.valueByVote(option.id, 1);
    const int64_t no = result.valueByVote(option.id, 0);
    // With neither yes nor no votes the marker stays of kind none.
    if (yes == 0 && no == 0) return m;
    m.kind = MarkerKind::thumb;
    // A tie shows the thumb down: 3 yes and 3 no give 0.
    m.value = yes > no ? 1 : 0;
    return m;
  }
  // rfind at position 0 is a prefix test, so every type starting with "multiple-choice" takes this
  // branch.
  if (voting.type == "single-choice" || voting.type.rfind("multiple-choice", 0) == 0) {
    // The winner mark compares the chosen votes (vote 1) of the options; abstentions do not count.
    int64_t highest = 0;
    for (const auto& other : voting.options) highest = std::max(highest, result.valueByVote(other.id, 1));
    const int64_t chosen = result.valueByVote(option.id, 1);
    m.kind = MarkerKind::count;
    m.label = std::to_string(chosen);
    // Tied options all get the mark. With no chosen vote anywhere, highest stays 0 and no option
    // gets it.
    m.winner = highest > 0 && chosen == highest;
    return m;
  }
  // Any other type gets an empty marker of kind none.
  return m;
}

std::string OptionResultView::votesLine(const Voting& voting, const VotingOption& option) {
  return "Stimmen: " + std::to_string(voting.votingResult.votingsCount(option.id));
}

std::string OptionResultView::abstentionsLine(const Voting& voting, const VotingOption& option) {
  return "Enthaltungen: " + std::to_string(voting.votingResult.valueByVote(option.id, ConsensusColor::kAbstention));
}

std::vector<OptionResultView::Column> OptionResultView::chart(const Voting& voting, const VotingOption& option) {
  const auto& result = voting.votingResult;
  const int64_t highest = result.highestConsensusCount(option.id);
  auto height = [highest](int64_t count) {
    // Bars are scaled against the option's highest consensus count to at most 70. With highest 10,
    // a count of 5 gives 5·100/10.0001·0.7 ≈ 35 and a count of 10 just under 70. The 0.0001 keeps
    // a highest of 0 from dividing by zero, so the height is 0.
    const double h = static_cast<double>(count) * 100.0 / (static_cast<double>(highest) + 0.0001) * 0.7;
    return std::clamp(h, 0.0, kMaxBarHeight);
  };
  std::vector<Column> columns;
  if (isConsensus(voting.type)) {
    // The columns follow the long inline row, so a consensus-10 chart gets every button even where
    // the ballot would shorten the row.
    for (const auto& button : ConsensusColor::embeddedRow(voting.type, true)) {
      Column c;
      c.value = button.value;
      c.colourIndex = button.colourIndex;
      c.barColour = ConsensusColor::scaleColor(button.colourIndex);
      c.label = ConsensusColor::valueString(button.value);
      // Each count is looked up by the button's vote value, the same value the ballot sends for
      // that button.
      c.count = result.valueByVote(option.id, button.value);
      c.barHeight = height(c.count);
      columns.push_back(c);
    }
  } else if (voting.type == "yes-no-rating") {
    // Yes, no and abstention always come in this order, each with its own bar colour and square
    // label.
    const std::pair<int64_t, std::pair<uint32_t, const char*>> rows[] = {
        {1, {ConsensusColor::kGreen, "Ja"}},
        {0, {ConsensusColor::kRed, "NEIN"}},
        {ConsensusColor::kAbstention, {ConsensusColor::kGrey, "ENTHALTUNG"}}};
    for (const auto& [value, look] : rows) {
      Column c;
      c.value = value;
      c.barColour = look.first;
      c.label = look.second;
      c.count = result.valueByVote(option.id, value);
      c.barHeight = height(c.count);
      columns.push_back(c);
    }
  }
  return columns;
}

}  // namespace zelvor
