// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens a voting's ballot as the voting list does: the event's votings, the voting, the
// profile's account for the event, and the ballot page's controller with its options fetched.
#include <memory>
#include <string>

namespace zelvor {
class VotingController;
}

namespace zelvor::cli {

class CliSession;

class BallotLoader {
 public:
  // Unlocks the profile, asks the server and waits for the ballot; throws CliError.
  static std::shared_ptr<VotingController> open(CliSession& session, const std::string& votingId);
};

}  // namespace zelvor::cli
