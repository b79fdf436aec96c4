// SPDX-License-Identifier: GPL-3.0-or-later
// The fault of the replies to lot-code requests: what the state stores reads back, an unreadable
// entry counts as none, and a narrowed fault answers only its event and participant.
#include <gtest/gtest.h>

#include "deposit_fault.h"

namespace zelvor::sandbox {
namespace {

// A fault is stored under the "deposit_fault" key, and fromState reads mode, event and participant
// back. Storing Mode::None removes the key.
TEST(SandboxDepositFaultTest, StoredFaultsReadBackAndUnreadableOnesCountAsNone) {
  nlohmann::json doc = nlohmann::json::object();
  DepositFault narrowed;
  narrowed.mode = DepositFault::Mode::Undecryptable;
  narrowed.eventId = "ortsverein-nord/vorstandswahl-2025";
  narrowed.participantId = "tn-abcd";
  narrowed.storeInto(doc);
  const DepositFault read = DepositFault::fromState(doc);
  EXPECT_EQ(read.mode, DepositFault::Mode::Undecryptable);
  EXPECT_EQ(read.eventId, narrowed.eventId);
  EXPECT_EQ(read.participantId, narrowed.participantId);
  // A new fault replaces the old one with its narrowing; none removes it.
  DepositFault everyone;
  everyone.mode = DepositFault::Mode::NoSender;
  everyone.storeInto(doc);
  // The un-narrowed fault leaves no trace of the earlier event id.
  EXPECT_TRUE(DepositFault::fromState(doc).eventId.empty());
  DepositFault{}.storeInto(doc);
  EXPECT_FALSE(doc.contains("deposit_fault"));
  EXPECT_EQ(DepositFault::fromState(doc).mode, DepositFault::Mode::None);

  // An unknown mode name, a plain string instead of an object, a numeric mode and a non-object
  // document all read as None rather than failing.
  const nlohmann::json unreadable[] = {
      {{"deposit_fault", {{"mode", "gibt-es-nicht"}}}},
      {{"deposit_fault", "no-sender"}},
      {{"deposit_fault", {{"mode", 1}}}},
      nlohmann::json::array(),
  };
  for (const auto& state : unreadable) {
    EXPECT_EQ(DepositFault::fromState(state).mode, DepositFault::Mode::None) << state.dump();
  }
  // modeNamed and nameOf round-trip each of the three names, and an unknown name such as "off"
  // gives an empty result.
  for (const char* name : {"none", "undecryptable", "no-sender"}) {
    auto mode = DepositFault::modeNamed(name);
    ASSERT_TRUE(mode) << name;
    EXPECT_EQ(DepositFault::nameOf(*mode), name);
  }
  EXPECT_FALSE(DepositFault::modeNamed("off"));
}

// Mode None never applies. An empty event or participant id matches any question, while a set one
// must equal the asked value exactly. With both set, both must match: the NoSender rows fail on
// either mismatch.
TEST(SandboxDepositFaultTest, ANarrowedFaultAnswersOnlyItsEventAndParticipant) {
  const struct {
    DepositFault::Mode mode;
    const char* eventId;
    const char* participantId;
    const char* askedEvent;
    const char* askedBy;
    bool applies;
  } cases[] = {
      {DepositFault::Mode::NoSender, "", "", "mv-2025", "p1", true},
      {DepositFault::Mode::None, "", "", "mv-2025", "p1", false},
      {DepositFault::Mode::Undecryptable, "mv-2025", "", "mv-2025", "p1", true},
      {DepositFault::Mode::Undecryptable, "mv-2025", "", "mv-2024", "p1", false},
      {DepositFault::Mode::Undecryptable, "", "p1", "mv-2025", "p1", true},
      {DepositFault::Mode::Undecryptable, "", "p1", "mv-2025", "p2", false},
      {DepositFault::Mode::NoSender, "mv-2025", "p1", "mv-2025", "p2", false},
      {DepositFault::Mode::NoSender, "mv-2025", "p1", "mv-2024", "p1", false},
      // a long event id is compared whole, not by its group
      {DepositFault::Mode::NoSender, "ortsverein-nord/vorstandswahl-2025", "",
       "ortsverein-nord/jahreshauptversammlung-2025", "p1", false},
  };
  for (const auto& c : cases) {
    // A fresh fault per row keeps no narrowing from the previous case.
    DepositFault fault;
    fault.mode = c.mode;
    fault.eventId = c.eventId;
    fault.participantId = c.participantId;
    // A failure prints the mode's name, its narrowing in brackets and the question asked.
    EXPECT_EQ(fault.appliesTo(c.askedEvent, c.askedBy), c.applies)
        << DepositFault::nameOf(c.mode) << " [" << c.eventId << "|" << c.participantId << "] asked "
        << c.askedEvent << " by " << c.askedBy;
  }
}

}  // namespace
}  // namespace zelvor::sandbox
