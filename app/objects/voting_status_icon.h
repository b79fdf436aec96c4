// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status icon of a voting as data; the screens map it to an icon of their toolkit.
namespace zelvor {

struct VotingStatusIcon {
  enum class Symbol {
    StopCircleOutlined,   // "open": a stop sign in a circle, outlined
    CheckCircleOutlined,  // "closed": a tick in a circle, outlined
    BarChartOutlined,     // "finished": a bar chart, outlined
    PlayCircleFilled,     // "idle": a filled play button in a circle
    DeviceUnknown,        // any other status
  };
  enum class Colour { Red, Green, Black };

  Symbol symbol = Symbol::DeviceUnknown;
  Colour colour = Colour::Black;
  // 1.0 for red and green; 0.54 or 0.45 for black.
  double opacity = 0.45;

  friend bool operator==(const VotingStatusIcon&, const VotingStatusIcon&) = default;
};

}  // namespace zelvor
