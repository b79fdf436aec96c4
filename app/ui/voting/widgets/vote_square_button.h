// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VoteSquareButton: a square button for yes (green, thumb up), no (red, thumb down) and
// abstention (grey, " / "); anything else is white with " ? ". It is 50 high and 50 wide
// with the image alone, wider when the label follows the image.
#include "ui/voting/consensus_color.h"
#include "ui/voting/widgets/vote_button.h"

namespace zelvor {

class VoteSquareButton : public VoteButton {
 public:
  static constexpr double kSide = 50;
  // The font size the image texts (" / ", " ? ") are scaled from.
  static constexpr double kBaseFontSize = 14;
  static constexpr double kThumbSize = 24;

  VoteSquareButton(const VotingIconWidget& preset, std::optional<int64_t> value, std::function<void()> onTap,
                   bool imageOnly, std::string label, std::optional<bool> selected);

  bool imageOnly() const { return imageOnly_; }
  const ConsensusColor::SquareLook& look() const { return look_; }

 protected:
  void shapePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) override;
  void drawContent(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  double imageWidth() const;
  double labelWidth() const;
  int width() const;
  void drawThumb(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, bool down);
  bool imageOnly_;
  ConsensusColor::SquareLook look_;
};

}  // namespace zelvor
