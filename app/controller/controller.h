#pragma once
// Base of every controller: a log tag and one change signal that pages listen to.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zelvor {

class Controller : public std::enable_shared_from_this<Controller> {
 public:
  using Listener = std::function<void()>;

  explicit Controller(std::string tag) : tag(std::move(tag)) {}
  virtual ~Controller() = default;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Tells every listener that the state changed (pages refresh from it).
  void updateMe();

  // Returns an id for removeListener.
  int addListener(Listener listener);
  void removeListener(int id);

  const std::string tag;

 private:
  std::map<int, Listener> listeners_;
  int nextListenerId_ = 1;
};

}  // namespace zelvor
