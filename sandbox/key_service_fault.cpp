// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_service_fault.h"

#include <array>
#include <utility>

namespace zelvor::sandbox {

namespace {
// The state document's key for the fault; fromState reads it and storeInto writes or erases it, so
// a stored fault is found again on the next status request.
constexpr const char* kStateKey = "key_service_fault";
// One table serves both lookups: modeNamed scans it for a text and nameOf for a mode. A Mode
// without a row here is unreachable by name, and nameOf answers "none" for it.
constexpr std::array<std::pair<KeyServiceFault::Mode, const char*>, 6> kNames{{
    {KeyServiceFault::Mode::None, "none"},
    {KeyServiceFault::Mode::NotJson, "not-json"},
    {KeyServiceFault::Mode::Http500, "http-500"},
    {KeyServiceFault::Mode::Slow, "slow"},
    {KeyServiceFault::Mode::CredentialWithoutProfile, "credential-without-profile"},
    {KeyServiceFault::Mode::ForeignRedirect, "foreign-redirect"},
}};
}  // namespace

std::optional<KeyServiceFault::Mode> KeyServiceFault::modeNamed(std::string_view name) {
  for (const auto& [mode, text] : kNames) {
    if (name == text) return mode;
  }
  return std::nullopt;
}

std::string KeyServiceFault::nameOf(Mode mode) {
  for (const auto& [m, text] : kNames) {
    if (m == mode) return text;
  }
  return "none";
}

KeyServiceFault KeyServiceFault::fromState(const nlohmann::json& state) {
  KeyServiceFault fault;
  auto it = state.find(kStateKey);
  // A missing or non-object entry leaves the defaults: mode None and kDefaultSlowSeconds.
  if (it == state.end() || !it->is_object()) return fault;
  const auto mode = it->find("mode");
  if (mode != it->end() && mode->is_string())
    fault.mode = modeNamed(mode->get<std::string>()).value_or(Mode::None);
  const auto seconds = it->find("seconds");
  // A seconds value that is not an integer, or lies outside 0 to kLongestSlowSeconds, is ignored
  // and the default 12 stays.
  if (seconds != it->end() && seconds->is_number_integer()) {
    const int s = seconds->get<int>();
    if (s >= 0 && s <= kLongestSlowSeconds) fault.seconds = s;
  }
  return fault;
}

void KeyServiceFault::storeInto(nlohmann::json& state) const {
  // Mode None removes the whole entry, so its seconds are not kept either.
  if (mode == Mode::None) {
    state.erase(kStateKey);
    return;
  }
  state[kStateKey] = {{"mode", nameOf(mode)}, {"seconds", seconds}};
}

std::string KeyServiceFault::otherHostOrigin(const std::string& origin) {
  const std::string numeric = "https://127.0.0.1:";
  if (origin.starts_with(numeric)) return "https://localhost:" + origin.substr(numeric.size());
  const auto port = origin.rfind(':');
  const bool hasPort = port != std::string::npos && port > std::string("https:").size();
  return numeric + (hasPort ? origin.substr(port + 1) : std::string("443"));
}

}  // namespace zelvor::sandbox
