// SPDX-License-Identifier: GPL-3.0-or-later
#include "deposit_fault.h"

#include <array>
#include <utility>

namespace zelvor::sandbox {

namespace {
// Key under which storeInto writes the fault record in the state document and fromState looks for
// it.
constexpr const char* kStateKey = "deposit_fault";
constexpr std::array<std::pair<DepositFault::Mode, const char*>, 3> kNames{{
    {DepositFault::Mode::None, "none"},
    {DepositFault::Mode::Undecryptable, "undecryptable"},
    {DepositFault::Mode::NoSender, "no-sender"},
}};

// Yields "" when the key is absent or its value is not a string, so a missing event_id or
// participant_id reads as "every event" or "every participant".
std::string textOf(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

std::optional<DepositFault::Mode> DepositFault::modeNamed(std::string_view name) {
  for (const auto& [mode, text] : kNames) {
    if (name == text) return mode;
  }
  return std::nullopt;
}

// Falls back to "none" for a mode missing from kNames.
std::string DepositFault::nameOf(Mode mode) {
  for (const auto& [m, text] : kNames) {
    if (m == mode) return text;
  }
  return "none";
}

// Any unreadable part (a non-object state or record, a missing or unknown mode) gives the default
// fault with mode None, even when ids are stored.
DepositFault DepositFault::fromState(const nlohmann::json& state) {
  DepositFault fault;
  if (!state.is_object()) return fault;
  auto it = state.find(kStateKey);
  if (it == state.end() || !it->is_object()) return fault;
  auto mode = modeNamed(textOf(*it, "mode"));
  if (!mode) return fault;
  fault.mode = *mode;
  fault.eventId = textOf(*it, "event_id");
  fault.participantId = textOf(*it, "participant_id");
  return fault;
}

void DepositFault::storeInto(nlohmann::json& state) const {
  // Erasing rather than storing "none" leaves nothing for fromState to read, which gives the same
  // None fault.
  if (mode == Mode::None) {
    state.erase(kStateKey);
    return;
  }
  nlohmann::json record = {{"mode", nameOf(mode)}};
  if (!eventId.empty()) record["event_id"] = eventId;
  if (!participantId.empty()) record["participant_id"] = participantId;
  state[kStateKey] = std::move(record);
}

// A None fault never applies. With eventId "e1" and participantId "", every participant's request
// for e1 matches and no request for any other event does.
bool DepositFault::appliesTo(std::string_view event, std::string_view participant) const {
  return mode != Mode::None && (eventId.empty() || eventId == event) &&
         (participantId.empty() || participantId == participant);
}

}  // namespace zelvor::sandbox
