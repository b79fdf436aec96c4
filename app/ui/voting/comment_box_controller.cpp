// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/comment_box_controller.h"

#include <vector>

#include "objects/comment_rules.h"
#include "objects/voting.h"
#include "objects/voting_comment.h"
#include "objects/voting_option.h"
#include "utils/text_value.h"

namespace zelvor {
namespace {

// A mandatory comment is forced open in the model itself, and its button is disabled, so it cannot
// be closed. Example: mandatory gives title "Kommentar erwünscht" and button "Kommentar
// verwerfen", disabled. A closed optional comment gives "Kommentar" and "Kommentar verfassen".
CommentBoxController::BoxView viewOf(VotingComment& comment, bool mandatory, int64_t maxLength) {
  CommentBoxController::BoxView view;
  if (mandatory) comment.open = true;
  view.open = comment.open;
  view.toggleable = !mandatory;
  view.title = mandatory ? std::string(CommentBoxController::kTitle) + CommentBoxController::kRequested
                         : CommentBoxController::kTitle;
  view.buttonLabel = comment.open ? CommentBoxController::kDiscard : CommentBoxController::kWrite;
  view.maxLength = CommentBoxController::limitOf(maxLength);
  return view;
}

}  // namespace

bool CommentBoxController::hasVotingBox(const Voting& voting) {
  // Both the rules and the voting's comment object must exist. Acceptance 3 also passes the option
  // test in hasOptionBox (two or more), so with 3 a ballot has both kinds of box; with 1 only the
  // voting's box; with 2 only option boxes.
  if (!voting.commentRules || !voting.votingComment) return false;
  const int64_t acceptance = voting.commentRules->acceptance;
  return acceptance == 1 || acceptance == 3;
}

bool CommentBoxController::hasOptionBox(const Voting& voting, const VotingOption& option) {
  return voting.commentRules && voting.commentRules->acceptance >= 2 && option.comment.has_value();
}

CommentBoxController::BoxView CommentBoxController::forVoting(Voting& voting) {
  // Without a comment object the view is the default: closed, toggleable, and with an empty title.
  if (!voting.votingComment) return {};
  // Without rules the length is -1, which limitOf turns into no limit.
  const int64_t maxLength = voting.commentRules ? voting.commentRules->maxLength : -1;
  return viewOf(*voting.votingComment, voting.votingComment->requested, maxLength);
}

CommentBoxController::BoxView CommentBoxController::forOption(const CommentRules& rules, VotingOption& option) {
  if (!option.comment) return {};
  // A comment is mandatory when it is requested or when the rules require one for the option's
  // current vote.
  const bool mandatory = option.comment->requested || VotingComment::commentRequiredForOption(rules, option);
  return viewOf(*option.comment, mandatory, rules.maxLength);
}

void CommentBoxController::toggle(VotingComment& comment) { comment.open = !comment.open; }

std::optional<int64_t> CommentBoxController::limitOf(int64_t maxLength) {
  // Only negative values mean no limit; 0 is kept as a limit of zero characters.
  if (maxLength < 0) return std::nullopt;
  return maxLength;
}

std::string CommentBoxController::counterText(const std::string& text, std::optional<int64_t> limit) {
  // Example: 12 code points with limit 300 gives "12/300"; with no limit, just "12".
  const std::string count = std::to_string(characterCount(text));
  return limit ? count + "/" + std::to_string(*limit) : count;
}

int CommentBoxController::registerBox(const std::string& id, std::function<void()> redraw) {
  // Tokens count up from 1 and are never reused, so unregistering an old token cannot remove a box
  // registered later.
  const int token = nextToken_++;
  boxes_[token] = Entry{id, std::move(redraw)};
  return token;
}

void CommentBoxController::unregisterBox(int token) { boxes_.erase(token); }

void CommentBoxController::updateId(const std::string& id) {
  // A redraw may register or remove boxes: collect first.
  std::vector<std::function<void()>> due;
  for (const auto& [token, entry] : boxes_)
    if (entry.id == id) due.push_back(entry.redraw);
  // The redraws run in token order, which is registration order, because boxes_ is sorted by
  // token.
  for (const auto& redraw : due) redraw();
}

}  // namespace zelvor
