// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/voting_icon_widget.h"

#include <gtkmm.h>

#include "ui/voting/consensus_color.h"
#include "ui/voting/widgets/vote_circle_button.h"
#include "ui/voting/widgets/vote_square_button.h"

namespace zelvor {

// Builds a round button from this preset. ConsensusColor::valueString picks the label from
// namedValue or value, so the button receives only the finished text.
VoteCircleButton* VotingIconWidget::circleButtonWidget(std::optional<int64_t> value,
                                                       std::optional<int64_t> colourIndex,
                                                       std::function<void()> onTap,
                                                       std::optional<std::string> namedValue,
                                                       std::optional<bool> selected) const {
  // make_managed hands the button to GTK, and the container it is packed into becomes its owner.
  // The caller must pack the returned pointer, not delete it.
  return Gtk::make_managed<VoteCircleButton>(*this, value, colourIndex, std::move(onTap),
                                             ConsensusColor::valueString(value, namedValue), selected);
}

// Takes the same path as circleButtonWidget but has no colour index. The square button's look
// comes from the value alone.
VoteSquareButton* VotingIconWidget::squareButtonWidget(std::optional<int64_t> value,
                                                       std::function<void()> onTap, bool imageOnly,
                                                       std::optional<std::string> namedValue,
                                                       std::optional<bool> selected) const {
  // imageOnly passes straight through. It decides whether the label follows the image, and so how
  // wide the button is.
  return Gtk::make_managed<VoteSquareButton>(*this, value, std::move(onTap), imageOnly,
                                             ConsensusColor::valueString(value, namedValue), selected);
}

}  // namespace zelvor
