// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// fieldBoxMaxWidth: the width that content boxes (cards, input fields) keep so that text stays
// readable on wide windows.
namespace zelvor {

// screenWidth in logical pixels; mobile for phone systems.
inline double fieldBoxMaxWidth(double screenWidth, bool mobile = false) {
  const double factor = mobile ? 0.92 : 0.8;
  const double w = screenWidth * factor;
  return w < 1700 ? w : 1700;
}

}  // namespace zelvor
