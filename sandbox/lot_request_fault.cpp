// SPDX-License-Identifier: GPL-3.0-or-later
#include "lot_request_fault.h"

#include <array>
#include <utility>

namespace zelvor::sandbox {

namespace {
constexpr const char* kStateKey = "lot_request_fault";
// Single mapping between modes and their stored names. modeNamed and nameOf both search it in
// order, so a mode without an entry here is stored under the name "none" by nameOf.
constexpr std::array<std::pair<LotRequestFault::Mode, const char*>, 4> kNames{{
    {LotRequestFault::Mode::None, "none"},
    {LotRequestFault::Mode::NextRefused, "next-refused"},
    {LotRequestFault::Mode::NextFailure, "next-failure"},
    {LotRequestFault::Mode::NextHttp500, "next-http-500"},
}};
}  // namespace

std::optional<LotRequestFault::Mode> LotRequestFault::modeNamed(std::string_view name) {
  for (const auto& [mode, text] : kNames) {
    if (name == text) return mode;
  }
  return std::nullopt;
}

std::string LotRequestFault::nameOf(Mode mode) {
  for (const auto& [m, text] : kNames) {
    if (m == mode) return text;
  }
  return "none";
}

LotRequestFault::Mode LotRequestFault::pending(const nlohmann::json& state) {
  if (!state.is_object()) return Mode::None;
  auto it = state.find(kStateKey);
  if (it == state.end() || !it->is_object()) return Mode::None;
  auto mode = it->find("mode");
  if (mode == it->end() || !mode->is_string()) return Mode::None;
  // A stored name missing from the table (say "next-refuse") reads as no fault rather than an
  // error, so a misspelt entry is ignored.
  return modeNamed(mode->get<std::string>()).value_or(Mode::None);
}

void LotRequestFault::store(nlohmann::json& state, Mode mode) {
  if (mode == Mode::None) {
    state.erase(kStateKey);
    return;
  }
  // Replaces any earlier entry as a whole, so at most one fault is pending at a time.
  state[kStateKey] = {{"mode", nameOf(mode)}};
}

LotRequestFault::Mode LotRequestFault::take(nlohmann::json& state) {
  const Mode mode = pending(state);
  // Erases the entry even when pending read it as none, so an unreadable entry is cleared too.
  // nlohmann::json's erase by key is only valid on an object, hence the is_object check.
  if (state.is_object() && state.contains(kStateKey)) state.erase(kStateKey);
  return mode;
}

}  // namespace zelvor::sandbox
