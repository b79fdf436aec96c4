// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EventObj: one of the participant's events together with where it lives: the server, the
// participant's event account on it, and the event as the server described it.
#include <cstdint>
#include <memory>
#include <optional>

#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/voting_event.h"

namespace zelvor {

struct EventObj {
  EventObj(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
           std::shared_ptr<VotingEvent> event)
      : server(std::move(server)), account(std::move(account)), event(std::move(event)) {}

  const std::shared_ptr<ApiServer> server;
  const std::shared_ptr<Account> account;
  const std::shared_ptr<VotingEvent> event;

  // The numbers of the home screen's event tile: open votings (voting_count), open votings
  // not voted yet by the account, finished votings. Absent when they cannot be read.
  struct Counts {
    int64_t open = 0;
    int64_t newOpen = 0;
    int64_t finished = 0;
  };
  std::optional<Counts> counts() const;
};

}  // namespace zelvor
