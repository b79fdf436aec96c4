// SPDX-License-Identifier: GPL-3.0-or-later
#include "ballot_loader.h"

#include "cli_session.h"
#include "controller/controller_registry.h"
#include "objects/error_message.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "ui/voting/voting_controller.h"

namespace zelvor::cli {

// Unlocks the profile first, then uses the server and event the session was given.
std::shared_ptr<VotingController> BallotLoader::open(CliSession& session, const std::string& votingId) {
  session.unlockProfile();
  const auto server = session.server();
  return openIn(session, session.votings(server, session.eventId()), server, votingId);
}

// Takes the server and event from the caller and does not unlock the profile here.
std::shared_ptr<VotingController> BallotLoader::open(CliSession& session,
                                                     const std::shared_ptr<ApiServer>& server,
                                                     const std::string& eventId,
                                                     const std::string& votingId) {
  return openIn(session, session.votings(server, eventId, false), server, votingId);
}

std::shared_ptr<VotingController> BallotLoader::openIn(CliSession& session,
                                                       const std::shared_ptr<VotingEvent>& event,
                                                       const std::shared_ptr<ApiServer>& server,
                                                       const std::string& votingId) {
  const auto voting = CliSession::votingOf(*event, votingId);
  auto controller = ControllerRegistry::instance().put(std::make_shared<VotingController>());
  // The controller is put into the ControllerRegistry and then initialized with the session's
  // account for this server and event.
  controller->initController(server, session.accountFor(server, event->id), voting, event, 0);
  // Runs the session's pump until the controller's server response is no longer waiting, so the
  // call blocks until the reply has been handled.
  CliSession::pumpUntil([&] { return !controller->serverResponse.waiting; });
  // A server error found after the wait becomes a CliError with serverRefused, carrying the
  // message's display text. Otherwise the caller gets the ready controller.
  if (controller->errorMessage)
    throw CliError(ExitStatus::serverRefused, controller->errorMessage->displayText);
  return controller;
}

}  // namespace zelvor::cli
