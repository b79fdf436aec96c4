// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingResultController: the voting whose counted result the results page shows. The page
// sends no request; the controller is there so the page can be redrawn (the menu's simplified
// display).
#include <memory>

#include "controller/controller.h"

namespace zelvor {

class Account;
class ApiServer;
struct Voting;
struct VotingEvent;

class VotingResultController : public Controller {
 public:
  VotingResultController() : Controller("VotingResultController") {}

  std::shared_ptr<Voting> voting;

  // Keeps only the voting.
  void initController(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
                      std::shared_ptr<VotingEvent> event, std::shared_ptr<Voting> voting);
};

}  // namespace zelvor
