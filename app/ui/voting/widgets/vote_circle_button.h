// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VoteCircleButton: a round button for one point of a consensus scale (or abstention), filled
// with the scale's colour, its label in bold black. The circle is the preset's size across;
// the widget keeps a small margin around it for the shadow and the focus ring.
#include "ui/voting/widgets/vote_button.h"

namespace zelvor {

class VoteCircleButton : public VoteButton {
 public:
  VoteCircleButton(const VotingIconWidget& preset, std::optional<int64_t> value,
                   std::optional<int64_t> colourIndex, std::function<void()> onTap, std::string label,
                   std::optional<bool> selected);

  std::optional<int64_t> colourIndex() const { return colourIndex_; }

 protected:
  void shapePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) override;
  void drawContent(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  int extent() const;
  std::optional<int64_t> colourIndex_;
};

}  // namespace zelvor
