// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens a voting's ballot as the voting list does: the event's votings, the voting, the
// profile's account for the event, and the ballot page's controller with its options fetched.
#include <memory>
#include <string>

namespace zelvor {
class ApiServer;
class VotingController;
struct VotingEvent;
}  // namespace zelvor

namespace zelvor::cli {

class CliSession;

class BallotLoader {
 public:
  // Unlocks the profile, asks the server and waits for the ballot; throws CliError.
  static std::shared_ptr<VotingController> open(CliSession& session, const std::string& votingId);
  // The same for a voting of this server and event, with the profile unlocked; the event does
  // not become the one used last.
  static std::shared_ptr<VotingController> open(CliSession& session, const std::shared_ptr<ApiServer>& server,
                                                const std::string& eventId, const std::string& votingId);

 private:
  static std::shared_ptr<VotingController> openIn(CliSession& session,
                                                  const std::shared_ptr<VotingEvent>& event,
                                                  const std::shared_ptr<ApiServer>& server,
                                                  const std::string& votingId);
};

}  // namespace zelvor::cli
