// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/voting_comment.h"

#include <algorithm>

#include "objects/comment_rules.h"
#include "objects/voting_option.h"

namespace zelvor {

bool VotingComment::commentRequiredForOption(const CommentRules& rules, const VotingOption& option) {
  // Only mandateType 2 ties comments to vote values: with mandateValues {0}, an option voted 0
  // needs a comment, and an option without a vote never does.
  if (rules.mandateType != 2 || !option.vote) return false;
  return std::find(rules.mandateValues.begin(), rules.mandateValues.end(), *option.vote) !=
         rules.mandateValues.end();
}

}  // namespace zelvor
