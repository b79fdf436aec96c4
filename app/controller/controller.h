// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base of every controller: a log tag, the change signal that pages listen to, and a
// cancellation source for the flows it starts (spawnOwned): they end at their next resumption
// once the controller is destroyed or its route is released, without touching it again.
#include <memory>
#include <string>
#include <utility>

#include "async/async.h"
#include "async/cancellation.h"
#include "utils/change_notifier.h"

namespace zelvor {

class Controller : public ChangeNotifier, public std::enable_shared_from_this<Controller> {
 public:
  explicit Controller(std::string tag) : tag(std::move(tag)) {}
  ~Controller() override { cancellation_.cancel(); }

  // The token of the flows this controller owns.
  CancellationToken cancellationToken() const { return cancellation_.token(); }
  // Ends every flow this controller owns (its route was released).
  void cancelOwnedFlows() { cancellation_.cancel(); }
  bool ownedFlowsCancelled() const { return cancellation_.isCancelled(); }

  // Starts a flow owned by this controller (see spawn with an owner).
  template <typename T>
  void spawnOwned(Task<T> task) {
    spawn(cancellation_.token(), std::move(task), tag);
  }

  const std::string tag;

 private:
  CancellationSource cancellation_;
};

}  // namespace zelvor
