#pragma once
// Base of every controller: a log tag, one change signal that pages listen to, and a
// cancellation source for the flows it starts (spawnOwned): they end at their next resumption
// once the controller is destroyed or its route is released, without touching it again.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "async/async.h"
#include "async/cancellation.h"

namespace zelvor {

class Controller : public std::enable_shared_from_this<Controller> {
 public:
  using Listener = std::function<void()>;

  explicit Controller(std::string tag) : tag(std::move(tag)) {}
  virtual ~Controller() { cancellation_.cancel(); }
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Tells every listener that the state changed (pages refresh from it). A listener removed
  // during the dispatch is not called any more; one added during it is called from the next.
  void updateMe();

  // Returns an id for removeListener.
  int addListener(Listener listener);
  void removeListener(int id);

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
  std::map<int, Listener> listeners_;
  int nextListenerId_ = 1;
  CancellationSource cancellation_;
};

}  // namespace zelvor
