// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values a voting's options take on a ballot, as the ballot's vote buttons offer them
// (ConsensusColor's rows): the points of a consensus scale and the abstention, yes/no/abstention;
// single and multiple choice choose options instead. Also reads a value typed on the terminal.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvor::cli {

class BallotScale {
 public:
  // The values of a valued type (consensus-*, yes-no-rating); empty for choice types.
  static std::vector<int64_t> values(const std::string& type);
  // A value in words: "Ja", "Nein", "Enthaltung", "Widerstand 3".
  static std::string word(const std::string& type, int64_t value);
  // The scale in one line: "0 bis 10 (Widerstand), enthaltung" / "ja, nein, enthaltung".
  static std::string describe(const std::string& type);
  // A typed value: a number, "ja", "nein" or "enthaltung"; none when it is not on the scale.
  static std::optional<int64_t> parse(const std::string& type, const std::string& text);
};

}  // namespace zelvor::cli
