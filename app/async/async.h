// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// spawn, delay, offload and runSync: the runtime around Task<T> on the GLib main loop.
//
// Lifetimes: a suspended delay or offload belongs to the frame that awaits it. Destroying that
// frame removes the pending timer, and an offloaded job that finishes afterwards has its result
// dropped; the freed frame is never resumed. Cancellation: a flow bound to an owner (spawn with
// an owner) ends at its next resumption once the owner is cancelled or destroyed, by
// OperationCancelled thrown from the awaiter, so no code after the await runs.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "async/cancellation.h"
#include "async/task.h"
#include "utils/log.h"

namespace zelvor {

namespace detail {
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {}
  };
};

template <typename T>
Detached runDetached(Task<T> task, std::string tag) {
  try {
    co_await std::move(task);
  } catch (const OperationCancelled&) {
    // Its owner is gone: the normal end of a flow nobody waits for any more.
    Log::d(tag, "spawned task cancelled");
  } catch (const std::exception& e) {
    Log::e(tag, std::string("spawned task failed: ") + e.what());
  } catch (...) {
    Log::e(tag, "spawned task failed");
  }
}

// Where delay() gets its timers: GLib timeouts on the default main context, or a test's clock.
class TimerDriver {
 public:
  virtual ~TimerDriver() = default;
  // Calls fn once, on the UI thread, after ms milliseconds; the id (never 0) is for cancel.
  virtual std::uint64_t schedule(unsigned ms, std::function<void()> fn) = 0;
  // Forgets a timer that has not fired yet.
  virtual void cancel(std::uint64_t id) = 0;
};
// Installs a driver (tests); nullptr restores the GLib one. Timers already pending stay with
// the driver that scheduled them.
void setTimerDriver(TimerDriver* driver);
TimerDriver& timerDriver();

// Posts fn to the default main context (thread-safe).
void postToMainContext(std::function<void()> fn);
// Runs fn on the worker pool.
void runOnWorker(std::function<void()> fn);
// Resumes h after ms milliseconds on the main context.
void resumeAfter(unsigned ms, std::coroutine_handle<> h);
// Runs one iteration of the default main context, waiting when may_block.
bool iterateMainContext(bool may_block);

// The token of the awaiting coroutine, when it is a Task.
template <typename P>
const CancellationToken* tokenOf(std::coroutine_handle<P> h) {
  if constexpr (std::is_base_of_v<PromiseBase, P>) {
    return &h.promise().cancellation;
  } else {
    return nullptr;
  }
}

class DelayAwaiter {
 public:
  explicit DelayAwaiter(unsigned ms) : ms_(ms) {}
  DelayAwaiter(DelayAwaiter&&) = default;
  DelayAwaiter(const DelayAwaiter&) = delete;
  DelayAwaiter& operator=(const DelayAwaiter&) = delete;
  ~DelayAwaiter() {
    // The awaiting frame is being destroyed before the timer fired: the timer must go too.
    if (state_ && !state_->fired) {
      state_->detached = true;
      driver_->cancel(timer_);
    }
  }

  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    token_ = tokenOf(h);
    if (token_ && token_->isCancelled()) return false;
    state_ = std::make_shared<State>();
    state_->handle = h;
    driver_ = &timerDriver();
    timer_ = driver_->schedule(ms_, [st = state_] {
      st->fired = true;
      if (!st->detached) st->handle.resume();
    });
    return true;
  }
  void await_resume() const {
    if (token_) token_->throwIfCancelled();
  }

 private:
  struct State {
    std::coroutine_handle<> handle;
    bool fired = false;
    bool detached = false;
  };
  unsigned ms_;
  std::shared_ptr<State> state_;
  TimerDriver* driver_ = nullptr;
  std::uint64_t timer_ = 0;
  const CancellationToken* token_ = nullptr;
};
}  // namespace detail

// Starts a task without waiting for it; a failure is logged, never lost.
template <typename T>
void spawn(Task<T> task, std::string tag = "spawn") {
  detail::runDetached(std::move(task), std::move(tag));
}

// Starts a task bound to a token: once it is cancelled, the flow ends at its next resumption.
template <typename T>
void spawn(CancellationToken token, Task<T> task, std::string tag = "spawn") {
  task.bindCancellation(std::move(token));
  detail::runDetached(std::move(task), std::move(tag));
}

template <typename T>
void spawn(const CancellationSource& owner, Task<T> task, std::string tag = "spawn") {
  spawn(owner.token(), std::move(task), std::move(tag));
}

// Starts a task bound to an owner with a cancellation source (a Controller, for one).
template <typename Owner, typename T>
  requires requires(const Owner& o) {
    { o.cancellationToken() } -> std::convertible_to<CancellationToken>;
  }
void spawn(const Owner& owner, Task<T> task, std::string tag = "spawn") {
  spawn(owner.cancellationToken(), std::move(task), std::move(tag));
}

template <typename Owner, typename T>
  requires requires(const Owner& o) {
    { o.cancellationToken() } -> std::convertible_to<CancellationToken>;
  }
void spawn(const std::shared_ptr<Owner>& owner, Task<T> task, std::string tag = "spawn") {
  spawn(owner->cancellationToken(), std::move(task), std::move(tag));
}

// Starts a task bound to the life of an owner held elsewhere: once the owner is destroyed, the
// flow ends at its next resumption. The task does not keep the owner alive.
template <typename Owner, typename T>
void spawn(const std::weak_ptr<Owner>& owner, Task<T> task, std::string tag = "spawn") {
  spawn(CancellationToken::whileAlive(owner.lock()), std::move(task), std::move(tag));
}

// Waits ms milliseconds on the main loop (or the installed timer driver).
inline detail::DelayAwaiter delay(unsigned ms) { return detail::DelayAwaiter(ms); }

namespace detail {
template <typename F>
class OffloadAwaiter {
 public:
  using R = std::invoke_result_t<F>;

  explicit OffloadAwaiter(F fn) : state_(std::make_shared<State>(std::move(fn))) {}
  OffloadAwaiter(OffloadAwaiter&&) = default;
  OffloadAwaiter(const OffloadAwaiter&) = delete;
  OffloadAwaiter& operator=(const OffloadAwaiter&) = delete;
  ~OffloadAwaiter() {
    // The awaiting frame is being destroyed while the job runs: its result is dropped.
    if (state_ && suspended_ && !state_->finished) state_->detached = true;
  }

  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) {
    token_ = tokenOf(h);
    if (token_ && token_->isCancelled()) return false;
    state_->handle = h;
    suspended_ = true;
    runOnWorker([st = state_] {
      try {
        if constexpr (std::is_void_v<R>) {
          st->fn();
        } else {
          st->result.emplace(st->fn());
        }
      } catch (...) {
        st->error = std::current_exception();
      }
      postToMainContext([st] {
        st->finished = true;
        if (!st->detached) st->handle.resume();
      });
    });
    return true;
  }
  R await_resume() {
    if (token_) token_->throwIfCancelled();
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<R>) return std::move(*state_->result);
  }

 private:
  struct State {
    explicit State(F f) : fn(std::move(f)) {}
    F fn;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::exception_ptr error;
    std::coroutine_handle<> handle;
    // Both touched on the UI thread only.
    bool finished = false;
    bool detached = false;
  };
  std::shared_ptr<State> state_;
  bool suspended_ = false;
  const CancellationToken* token_ = nullptr;
};
}  // namespace detail

// Runs fn (blocking work) on the worker pool and resumes on the main context with its result.
// fn must not touch records, controllers or widgets.
template <typename F>
detail::OffloadAwaiter<F> offload(F fn) {
  return detail::OffloadAwaiter<F>(std::move(fn));
}

// Runs a task to completion by iterating the default main context (tests, command-line tools).
template <typename T>
T runSync(Task<T> task) {
  task.start();
  while (!task.done()) detail::iterateMainContext(true);
  return task.result();
}

}  // namespace zelvor
