// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of one comment box: for a whole voting, or for one option.
#include <string>

namespace zelvor {

struct CommentRules;
struct VotingOption;

struct VotingComment {
  // The comment as typed.
  std::string text;
  // Only an open box's text is sent.
  bool open = false;
  // The server asks for a comment.
  bool requested = false;

  // True when the rules' mandateType is 2, the option has a vote, and that vote is one of the
  // rules' mandateValues.
  static bool commentRequiredForOption(const CommentRules& rules, const VotingOption& option);
};

}  // namespace zelvor
