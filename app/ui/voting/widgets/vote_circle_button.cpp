// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/vote_circle_button.h"

#include <algorithm>
#include <cmath>

#include "ui/voting/consensus_color.h"

namespace zelvor {

// The fill is the scale colour for colourIndex, looked up once here and kept by VoteButton;
// colourIndex is stored for colourIndex().
VoteCircleButton::VoteCircleButton(const VotingIconWidget& preset, std::optional<int64_t> value,
                                   std::optional<int64_t> colourIndex, std::function<void()> onTap,
                                   std::string label, std::optional<bool> selected)
    : VoteButton(preset, value, std::move(onTap), std::move(label), selected,
                 ConsensusColor::scaleColor(colourIndex)),
      colourIndex_(colourIndex) {
  get_style_context()->add_class("vote-circle");
  labelColor_ = ConsensusColor::kBlack;
  // Named by its vote; a row or the pop-up adds the option to the name.
  get_accessible()->set_name(ConsensusColor::accessibleName(false, value, ""));
}

int VoteCircleButton::extent() const {
  // The box is square: the preset's size, at least 30, plus the margin on both sides. For size 24,
  // max gives 30, and 30 + 2 × 6 = 42.
  return static_cast<int>(std::ceil(std::max(30.0, preset().size) + 2 * margin()));
}

void VoteCircleButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // All four size requests return the same extent, so the button asks for one fixed square
  // whatever width or height it is offered.
  minimum = natural = extent();
}
void VoteCircleButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = extent();
}
void VoteCircleButton::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = extent();
}
void VoteCircleButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = extent();
}

void VoteCircleButton::shapePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                                 double h) {
  // The diameter is the shorter side, so a non-square allocation still gives a centred circle.
  const double r = std::min(w, h) / 2;
  // A new sub-path keeps the arc from joining any current point, such as the outer rectangle
  // already in the path when on_draw builds its shadow clip.
  cr->begin_new_sub_path();
  cr->arc(x + w / 2, y + h / 2, r, 0, 2 * M_PI);
  cr->close_path();
}

void VoteCircleButton::drawContent(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                                   double h) {
  // The label is centred in the shape at the preset's font size in labelColor_, which the
  // constructor set to black.
  drawText(cr, label(), preset().fontSize, labelColor_, x + w / 2, y + h / 2);
}

}  // namespace zelvor
