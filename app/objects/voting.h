// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One voting of an event, with its options, counted result, comment rules and comment boxes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/client_data.h"
#include "objects/comment_rules.h"
#include "objects/voting_comment.h"
#include "objects/voting_option.h"
#include "objects/voting_result.h"
#include "objects/voting_status_icon.h"
#include "utils/date_time.h"
#include "utils/value/value.h"

namespace zelvor {

struct Voting {
  static constexpr const char* tag = "Voting";

  std::string id;
  std::string title = "n.a";
  // "idle", "open", "closed", "finished".
  std::string status = "n.a";
  ClientData clientData;
  std::vector<VotingOption> options;
  VotingResult votingResult;
  std::optional<CommentRules> commentRules;
  // The box for a comment on the whole voting (comment acceptance 1 or 3).
  std::optional<VotingComment> votingComment;
  std::optional<DateTime> periodEnd;
  // "single-choice", "multiple-choice-<n>"/"-all", "consensus-3/5/10", "yes-no-rating".
  std::string type = "n.a";

  // A voting from its record; the comment boxes are made from `comment_rules`. An option
  // record that cannot be read is skipped (error line "Voting fromMap -> create votingOptions
  // -> error: ..."). A record that is no map, an `id` that is no text, client data, options,
  // result or comment rules of the wrong kind make the voting malformed: nullptr, with the
  // failure in *error (logged when error is nullptr).
  static std::shared_ptr<Voting> fromMap(const Value& map, std::string* error = nullptr);

  // Every item of a `Votings` / `open_votings` list, in order; a malformed item is skipped with
  // an error line naming `loc`. A value that is no list gives an empty list and a warning;
  // nullptr (no such key) gives an empty list silently.
  static std::vector<std::shared_ptr<Voting>> listFromValue(const Value* list, std::string_view loc);

  // Clears every option's vote, then the given option's vote becomes 1.
  void setVoteSingle(const VotingOption& option);
  // Selecting: refused (false) when as many options as the type allows already have vote 1;
  // otherwise the option's vote becomes 1. Deselecting clears the vote of the option with the
  // same identifier. True when done.
  bool setVoteMulti(const VotingOption& option, bool selected);

  // The option's ballot entry: `id`, `vote` (absent when none), and for comment acceptance 2
  // or 3 `comment` (its trimmed text when the option's box is open, else "").
  Value::Map votingOptionToMap(const VotingOption& option) const;
  // The voting comment to send: the trimmed text when acceptance is 1 or 3 and the box is open.
  std::optional<std::string> ballotVotingComment() const;

  VotingStatusIcon statusIcon() const;

  // A fresh copy of this voting from the server replaces an older one: the participant's input
  // that only lives in memory (each option's vote and comment by option id, the voting comment)
  // comes over from the older copy. A comment the new rules ask for stays requested and open.
  void keepInputOf(const Voting& older);

 private:
  // The voting's own option: the given object when it is one of `options`, else the first
  // with its identifier; nullptr when there is none.
  VotingOption* ownOption(const VotingOption& option);
};

}  // namespace zelvor
