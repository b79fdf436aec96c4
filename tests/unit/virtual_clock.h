// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VirtualClock: a timer driver for delay() whose time moves only when a test advances it, so
// ten-second waits take no time and fire in a known order. Installed while it lives; a test
// advances past the timers it started (or destroys their tasks) before the clock goes, since a
// frame destroyed later would cancel its timer with a clock that no longer exists.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "async/async.h"

namespace zelvor::test {

class VirtualClock : public detail::TimerDriver {
 public:
  VirtualClock() { detail::setTimerDriver(this); }
  ~VirtualClock() override { detail::setTimerDriver(nullptr); }
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  std::uint64_t schedule(unsigned ms, std::function<void()> fn) override {
    const std::uint64_t id = nextId_++;
    timers_.emplace(id, Timer{now_ + ms, std::move(fn)});
    return id;
  }
  void cancel(std::uint64_t id) override { timers_.erase(id); }

  // Moves time forward by ms, firing every timer that falls due on the way, earliest first
  // (equal times in the order they were scheduled). A timer scheduled by a fired one fires too
  // when it falls due within the same advance.
  void advance(std::uint64_t ms) {
    const std::uint64_t target = now_ + ms;
    for (;;) {
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
      }
      if (next == timers_.end()) break;
      now_ = next->second.due;
      auto fn = std::move(next->second.fn);
      timers_.erase(next);
      fn();
    }
    now_ = target;
  }

  std::uint64_t now() const { return now_; }
  size_t pending() const { return timers_.size(); }

 private:
  struct Timer {
    std::uint64_t due;
    std::function<void()> fn;
  };
  std::map<std::uint64_t, Timer> timers_;  // by id, which is the scheduling order
  std::uint64_t now_ = 0;
  std::uint64_t nextId_ = 1;
};

}  // namespace zelvor::test
