// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EmbeddedVoting: the inline row of vote buttons inside an option card ("consensus-3",
// "consensus-5", "consensus-10" when the ballot has room for eleven buttons, "yes-no-rating").
// The chosen value is drawn in full colour with an outline, the others faded (all in full
// colour in the simplified display). A click runs the row's action with the option's id and
// the button's value.
//
// Keyboard: the row is one stop in the Tab order (the chosen button, else the first); the arrow
// keys move inside it; Space or Enter chooses. Screen readers get a group named after the
// option and the question, holding radio buttons whose checked state is the chosen value.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/voting_option.h"

namespace zelvor {

class VoteButton;

class EmbeddedVoting : public Gtk::Box {
 public:
  // Runs with the option's id and the chosen value.
  using Action = std::function<void(const std::string& optionId, int64_t value)>;

  // slowMachine: the simplified display. hasSpaceForLongButtonsList: the ballot's answer
  // whether eleven buttons fit (consensus-10 shows nothing without it).
  EmbeddedVoting(const std::string& votingType, const VotingOption& option, Action action, bool slowMachine,
                 bool hasSpaceForLongButtonsList);
  ~EmbeddedVoting() override;

  // No row for this type (the card shows nothing here).
  bool empty() const { return buttons_.empty(); }
  const std::vector<VoteButton*>& buttons() const { return buttons_; }
  // Marks the chosen value anew (e.g. after the ballot changed the option's vote).
  void setVote(std::optional<int64_t> vote);
  std::optional<int64_t> vote() const { return vote_; }

 protected:
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  void choose(int64_t value);
  VoteButton* focusTarget() const;
  std::string optionId_;
  Action action_;
  std::optional<int64_t> vote_;
  std::vector<VoteButton*> buttons_;
  // Cleared when the row goes: an action may rebuild the ballot and with it this row.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvor
