// SPDX-License-Identifier: GPL-3.0-or-later
#include "ballot_scale.h"

#include <algorithm>
#include <cctype>

#include "terminal_text.h"
#include "ui/voting/consensus_color.h"

namespace zelvor::cli {

namespace {

bool isYesNo(const std::string& type) {
  return type == "yes-no-rating";
}

}  // namespace

// Collects the value of each button of ConsensusColor::embeddedRow for the type, in the row's
// order, so the scale and the ballot's buttons cannot drift apart.
std::vector<int64_t> BallotScale::values(const std::string& type) {
  std::vector<int64_t> result;
  for (const auto& button : ConsensusColor::embeddedRow(type, true)) result.push_back(button.value);
  return result;
}

std::string BallotScale::word(const std::string& type, int64_t value) {
  return ConsensusColor::accessibleName(isYesNo(type), value, "");
}

// An empty scale (a choice type) gives an empty text; a consensus row of 0 to 10 plus the
// abstention gives "0 bis 10 (Widerstand), enthaltung", since the abstention is left out of the
// minimum and maximum.
std::string BallotScale::describe(const std::string& type) {
  const auto scale = values(type);
  if (scale.empty()) return "";
  if (isYesNo(type)) return "ja, nein, enthaltung";
  int64_t low = INT64_MAX, high = INT64_MIN;
  for (const int64_t v : scale)
    if (v != ConsensusColor::kAbstention) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  return std::to_string(low) + " bis " + std::to_string(high) + " (Widerstand), enthaltung";
}

std::optional<int64_t> BallotScale::parse(const std::string& type, const std::string& text) {
  const std::string word = TerminalText::lower(text);
  std::optional<int64_t> value;
  if (word == "enthaltung" || word == "e") {
    value = ConsensusColor::kAbstention;
  } else if (isYesNo(type) && (word == "ja" || word == "j")) {
    value = 1;
  } else if (isYesNo(type) && (word == "nein" || word == "n")) {
    value = 0;
  } else if (!word.empty() &&
             std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); }) &&
             word.size() < 6) {
    // Only reached for a non-empty all-digit word under six characters, so the number is at most
    // 99999 and stoll cannot overflow.
    value = std::stoll(word);
  }
  const auto scale = values(type);
  // Every candidate, including "ja", "nein" and "enthaltung", must be one of the type's values:
  // "12" on a 0 to 10 scale, or "ja" on a consensus scale, gives none.
  if (!value || std::find(scale.begin(), scale.end(), *value) == scale.end()) return std::nullopt;
  return value;
}

}  // namespace zelvor::cli
