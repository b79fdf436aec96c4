// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of an account: `wallet` for a profile's own account, `event` for an account on a
// voting server (one per event).
#include <string>
#include <string_view>

namespace zelvor {

enum class Mode { event, wallet };

// "Mode.event" / "Mode.wallet": the form stored in profiles.
std::string modeText(Mode mode);
// The mode whose text form equals text; any other text gives Mode::event.
Mode modeFromText(std::string_view text);

}  // namespace zelvor
