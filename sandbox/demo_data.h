// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The German demo content of a new sandbox. The main server: two groups, an association's
// general meeting with votings of every type (one finished with a counted result, one idle),
// and a cooperative's ballot that needs identity verification, with a lot code deposited for
// the demo login. The second server (without a key service): one allotment association with
// its annual meeting and three open votings.
//
// Version 2 of the main server's content adds: the association's meeting of the year before,
// whose votings have all ended (mv-2024); a cooperative election whose lot codes follow no
// pattern and carry no check digits (vertreterwahl-2025); and a group whose events have ids of
// the long form "group/event" (ortsverein-nord).
//
// Version 3 adds the association's extraordinary meeting (amv-2025): open votings whose rules
// require comments, one whose options come only with its details, one of a type the client may
// not know ("ranking"), and counted closed and finished votings of every type with ties, options
// that got abstentions only and an empty ballot.
#include <nlohmann/json.hpp>

#include "sandbox_keys.h"

namespace zelvor::sandbox {

class DemoData {
 public:
  static constexpr const char* tag = "DemoData";
  // The version of the main server's demo content, kept in its state as "version".
  static constexpr int kVersion = 3;

  // Fills an empty state document. False on failure.
  static bool install(nlohmann::json& state, const SandboxKeys& keys);
  // Brings the main server's state of an older sandbox to kVersion: adds the groups, events and
  // votings of later versions that it lacks (by id; whatever it holds is kept). False when
  // there was nothing to do.
  static bool upgrade(nlohmann::json& state);
  // The same for the second server's empty state document.
  static bool installUnverified(nlohmann::json& state, const SandboxKeys& keys);
};

}  // namespace zelvor::sandbox
