// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/mode.h"

namespace zelvor {

std::string modeText(Mode mode) {
  return mode == Mode::wallet ? "Mode.wallet" : "Mode.event";
}

// Only the exact wallet text gives Mode::wallet, so an empty or unknown text falls back to
// Mode::event.
Mode modeFromText(std::string_view text) {
  return text == "Mode.wallet" ? Mode::wallet : Mode::event;
}

}  // namespace zelvor
