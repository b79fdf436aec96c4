// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fault for the replies to lot-code requests (fetching a deposited lot code) of one server,
// set by the admin verb deposit-fault and read again for every request, so that the client's
// handling of a deposit it cannot use can be tried by hand and in tests. Unlike lot-fault it is
// not used up: it answers every matching request until it is switched off with "none", so that
// a client that is restarted meets it again.
//   none            no fault
//   undecryptable   Lot-Code~ is a well-formed cipher text, but encrypted for another key than
//                   the participant's (as if deposited for keys the participant no longer has);
//                   the same text on every request, so the client can recognise it again
//   no-sender       the reply lacks Original-Sender
// The fault may be narrowed to one event and/or one participant; a request for a participant
// without a deposit is refused as before.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zelvor::sandbox {

class DepositFault {
 public:
  enum class Mode { None, Undecryptable, NoSender };

  Mode mode = Mode::None;
  std::string eventId;        // "" for every event
  std::string participantId;  // "" for every participant

  // "none", "undecryptable", "no-sender"; absent for an unknown name.
  static std::optional<Mode> modeNamed(std::string_view name);
  static std::string nameOf(Mode mode);
  // The fault stored in a state document (none when it stores none or an unreadable one).
  static DepositFault fromState(const nlohmann::json& state);
  // Stores it, replacing an earlier one (mode none removes the entry).
  void storeInto(nlohmann::json& state) const;
  // Whether it answers the lot-code request of this participant for this event.
  bool appliesTo(std::string_view event, std::string_view participant) const;
};

}  // namespace zelvor::sandbox
