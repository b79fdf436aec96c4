// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ChangeNotifier: one change signal that listeners (pages, fields, other controllers) follow.
// Controllers build on it; so does TextValue, which needs the signal but none of a
// controller's owned flows.
#include <functional>
#include <map>

namespace zelvor {

class ChangeNotifier {
 public:
  using Listener = std::function<void()>;

  ChangeNotifier() = default;
  virtual ~ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  // Tells every listener that the state changed (pages refresh from it). A listener removed
  // during the dispatch is not called any more; one added during it is called from the next.
  void updateMe();

  // Returns an id for removeListener.
  int addListener(Listener listener);
  void removeListener(int id);

 private:
  std::map<int, Listener> listeners_;
  int nextListenerId_ = 1;
};

}  // namespace zelvor
