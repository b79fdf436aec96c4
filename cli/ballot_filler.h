// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fills in a ballot through the ballot page's controller: from --option/--comment values or by
// asking option by option on the terminal, with the voting's scale, its most choices and its
// comment rules. A value the ballot would not offer is refused (CliError inputRefused).
#include <string>

namespace zelvor {
class VotingController;
struct Voting;
struct VotingComment;
struct VotingOption;
}  // namespace zelvor

namespace zelvor::cli {

class BallotFiller {
 public:
  explicit BallotFiller(VotingController& c);

  // The voting's option with this id; CliError(inputRefused) when there is none.
  VotingOption& option(const std::string& id);
  // One --option ID=VALUE: a choice (1/0, "ja"/"nein") or a value of the scale.
  void set(const std::string& id, const std::string& value);
  // A comment on one option, or on the whole voting; refused beyond the rules' length.
  void optionComment(const std::string& id, const std::string& text);
  void votingComment(const std::string& text);
  // Asks option by option on the terminal (standard error and input).
  void interactive();

 private:
  void comment(VotingComment& box, const std::string& text);
  [[noreturn]] void refuseValue(const std::string& value, const std::string& allowed);
  void askValue(VotingOption& o);
  void askComment(VotingComment& box, const std::string& question);

  VotingController& c_;
  Voting& voting_;
};

}  // namespace zelvor::cli
