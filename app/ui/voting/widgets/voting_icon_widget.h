// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingIconWidget: the size, label size and shadow depth of vote buttons, and the maker of
// single buttons with them. A preset is a small value; each call makes a new managed button.
// In the simplified display every preset is flat, and buttons that are not the chosen one are
// not faded (fewer, cheaper redraws on slow machines).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zelvor {

class VoteCircleButton;
class VoteSquareButton;

class VotingIconWidget {
 public:
  double size = 50;
  double fontSize = 18;
  // The shadow depth; none draws a flat button.
  std::optional<double> elevation;
  bool slowMachine = false;

  static VotingIconWidget large(bool slowMachine = false) { return make(60, 24, 6, slowMachine); }
  static VotingIconWidget middle(bool slowMachine = false) { return make(50, 18, 6, slowMachine); }
  static VotingIconWidget small(bool slowMachine = false) { return make(30, 16, 4, slowMachine); }
  static VotingIconWidget middleResult(bool slowMachine = false) { return make(60, 14.4, 4, slowMachine); }

  // Buttons that are not the chosen one are drawn at half opacity: only when a selection is
  // given at all, and not in the simplified display.
  bool decreaseTransparency(std::optional<bool> selected) const { return selected == false && !slowMachine; }

  // A round button for a point of the scale, filled with the scale's colour of colourIndex
  // (white for none), labelled with namedValue or the value. onTap may be empty: the button
  // then shows the vote only.
  VoteCircleButton* circleButtonWidget(std::optional<int64_t> value, std::optional<int64_t> colourIndex,
                                       std::function<void()> onTap,
                                       std::optional<std::string> namedValue = {},
                                       std::optional<bool> selected = {}) const;
  // A square yes/no/abstention button, 50 high: the image only, or the image and the label.
  VoteSquareButton* squareButtonWidget(std::optional<int64_t> value, std::function<void()> onTap,
                                       bool imageOnly = false, std::optional<std::string> namedValue = {},
                                       std::optional<bool> selected = {}) const;

 private:
  static VotingIconWidget make(double size, double fontSize, double elevation, bool slowMachine) {
    VotingIconWidget w;
    w.size = size;
    w.fontSize = fontSize;
    if (!slowMachine) w.elevation = elevation;
    w.slowMachine = slowMachine;
    return w;
  }
};

}  // namespace zelvor
