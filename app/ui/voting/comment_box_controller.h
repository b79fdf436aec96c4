// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CommentBoxController: the rules of the ballot's comment boxes and their redraws. A box is closed
// (only "Kommentar verfassen") or open (a text field and "Kommentar verwerfen"); only an open box's
// text is sent. A comment the rules ask for is held open. Every box registers under its id (the
// voting's id or the option's id), and updateId redraws the boxes under that id only, so typing in
// one field never rebuilds another.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zelvor {

struct CommentRules;
struct Voting;
struct VotingComment;
struct VotingOption;

class CommentBoxController {
 public:
  static constexpr const char* kWrite = "Kommentar verfassen";
  static constexpr const char* kDiscard = "Kommentar verwerfen";
  static constexpr const char* kTitle = "Kommentar";
  static constexpr const char* kRequested = " erwünscht";
  static constexpr const char* kHint = "Kommentar";

  // What one box shows at a build.
  struct BoxView {
    bool open = false;
    // False for a comment the rules ask for: the button is disabled.
    bool toggleable = true;
    std::string title;
    std::string buttonLabel;
    // The most characters the field takes; none without a limit.
    std::optional<int64_t> maxLength;
  };

  // A box for the whole voting: comment acceptance 1 or 3.
  static bool hasVotingBox(const Voting& voting);
  // A box in the option's card: comment acceptance 2 or more, and the option has a comment.
  static bool hasOptionBox(const Voting& voting, const VotingOption& option);

  // The voting's box at a build; a requested comment is set open.
  static BoxView forVoting(Voting& voting);
  // The option's box at a build: mandatory when requested or when the option's vote is one the
  // rules ask a comment for; a mandatory comment is set open.
  static BoxView forOption(const CommentRules& rules, VotingOption& option);

  // "Kommentar verfassen" / "Kommentar verwerfen": flips open (the text stays).
  static void toggle(VotingComment& comment);

  // A limit from the rules' max_length: a negative value means none.
  static std::optional<int64_t> limitOf(int64_t maxLength);
  // The counter under the field in characters (code points): "12/300", or "12" without a limit.
  static std::string counterText(const std::string& text, std::optional<int64_t> limit);

  // Box registrations: the returned token removes it again.
  int registerBox(const std::string& id, std::function<void()> redraw);
  void unregisterBox(int token);
  // Redraws the boxes registered under the id, and only those.
  void updateId(const std::string& id);

 private:
  struct Entry {
    std::string id;
    std::function<void()> redraw;
  };
  std::map<int, Entry> boxes_;
  int nextToken_ = 1;
};

}  // namespace zelvor
