// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/embedded_voting.h"

#include <algorithm>

#include "ui/voting/consensus_color.h"
#include "ui/voting/widgets/vote_button.h"
#include "ui/voting/widgets/vote_circle_button.h"
#include "ui/voting/widgets/vote_square_button.h"
#include "ui/voting/widgets/voting_icon_widget.h"

namespace zelvor {

// Builds one VoteButton per entry that ConsensusColor::embeddedRow gives for this type and room,
// and packs them left to right. The starting selection comes from option.vote. Each button's tap
// goes through choose() with that button's value.
EmbeddedVoting::EmbeddedVoting(const std::string& votingType, const VotingOption& option, Action action,
                               bool slowMachine, bool hasSpaceForLongButtonsList)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      optionId_(option.id),
      action_(std::move(action)),
      vote_(option.vote) {
  get_style_context()->add_class("embedded-voting");
  set_halign(Gtk::ALIGN_CENTER);
  const VotingIconWidget iw = VotingIconWidget::small(slowMachine);
  for (const auto& b : ConsensusColor::embeddedRow(votingType, hasSpaceForLongButtonsList)) {
    // vote_ is optional, so an option without a vote matches no button and the row starts with
    // nothing selected.
    const bool selected = vote_ == b.value;
    auto tap = [this, value = b.value] { choose(value); };
    VoteButton* button = nullptr;
    if (b.square)
      button = iw.squareButtonWidget(b.value, tap, false, b.label, selected);
    else
      button = iw.circleButtonWidget(b.value, b.colourIndex, tap, std::nullopt, selected);
    // The button names itself by its vote alone. Here the option's name is added so each radio
    // button says which option it votes for.
    button->get_accessible()->set_name(ConsensusColor::accessibleName(b.square, b.value, option.name));
    buttons_.push_back(button);
    pack_start(*button, Gtk::PACK_SHRINK);
  }
  auto accessible = get_accessible();
  // The grouping role lets a screen reader announce the buttons as one group, named on the next
  // line.
  atk_object_set_role(accessible->gobj(), ATK_ROLE_GROUPING);
  accessible->set_name(option.name + " \u2013 " + ConsensusColor::rowQuestion(votingType));
  show_all();
}

EmbeddedVoting::~EmbeddedVoting() {
  *alive_ = false;
}

// The flag is copied before the action runs because the action may rebuild the ballot and destroy
// this row. The copy keeps the flag readable even then, and act is a copy so the running
// std::function outlives action_.
void EmbeddedVoting::choose(int64_t value) {
  auto alive = alive_;
  if (action_) {
    auto act = action_;
    act(optionId_, value);
  }
  // Only a row that survived the action marks the new vote. A destroyed row must not touch its
  // members.
  if (*alive) setVote(value);
}

void EmbeddedVoting::setVote(std::optional<int64_t> vote) {
  vote_ = vote;
  // Each button compares the new vote with its own value. setSelected returns early for buttons
  // whose state is unchanged, so only the old and new choice redraw.
  for (auto* b : buttons_) b->setSelected(vote_ == b->value());
}

VoteButton* EmbeddedVoting::focusTarget() const {
  // Row buttons were built with a selected value, so this finds the chosen one. Without a vote the
  // first button takes the stop.
  for (auto* b : buttons_)
    if (b->selected() == true) return b;
  return buttons_.empty() ? nullptr : buttons_.front();
}

// Tab and Shift+Tab treat the row as a single stop. The arrow keys move between buttons without
// wrapping.
bool EmbeddedVoting::on_focus(Gtk::DirectionType direction) {
  if (buttons_.empty()) return false;
  auto* focused = get_focus_child();
  const auto it = std::find(buttons_.begin(), buttons_.end(), focused);
  // The focus counts as inside only if the focus child is one of the buttons and really holds the
  // focus, not just the last-focused child.
  const bool inside = it != buttons_.end() && focused->is_focus();
  if (direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_TAB_BACKWARD) {
    // One Tab stop for the whole row.
    if (inside) return false;
    // buttons_ is not empty here (checked above), so focusTarget() is never null.
    focusTarget()->grab_focus();
    return true;
  }
  if (!inside) {
    focusTarget()->grab_focus();
    return true;
  }
  // Arrows move inside the row and stop at its ends.
  const bool back = direction == Gtk::DIR_LEFT || direction == Gtk::DIR_UP;
  auto index = it - buttons_.begin();
  // The index is clamped to the ends. With five buttons and focus on index 4, Right gives min(4,
  // 5) = 4 and stays; Left on index 0 gives max(0, -1) = 0.
  index = back ? std::max<long>(0, index - 1) : std::min<long>(buttons_.size() - 1, index + 1);
  buttons_[static_cast<size_t>(index)]->grab_focus();
  return true;
}

}  // namespace zelvor
