// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/voting_result_controller.h"

namespace zelvor {

// Stores only the voting for the results page; the server, account and event arguments are
// ignored.
void VotingResultController::initController(std::shared_ptr<ApiServer>, std::shared_ptr<Account>,
                                            std::shared_ptr<VotingEvent>, std::shared_ptr<Voting> voting_) {
  voting = std::move(voting_);
}

}  // namespace zelvor
