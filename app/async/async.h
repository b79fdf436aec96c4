#pragma once
// spawn, delay, offload and runSync: the runtime around Task<T> on the GLib main loop.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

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
  } catch (const std::exception& e) {
    Log::e(tag, std::string("spawned task failed: ") + e.what());
  } catch (...) {
    Log::e(tag, "spawned task failed");
  }
}

// Posts fn to the default main context (thread-safe).
void postToMainContext(std::function<void()> fn);
// Runs fn on the worker pool.
void runOnWorker(std::function<void()> fn);
// Resumes h after ms milliseconds on the main context.
void resumeAfter(unsigned ms, std::coroutine_handle<> h);
// Runs one iteration of the default main context, waiting when may_block.
bool iterateMainContext(bool may_block);
}  // namespace detail

// Starts a task without waiting for it; a failure is logged, never lost.
template <typename T>
void spawn(Task<T> task, std::string tag = "spawn") {
  detail::runDetached(std::move(task), std::move(tag));
}

// Waits ms milliseconds on the main loop.
inline auto delay(unsigned ms) {
  struct Awaiter {
    unsigned ms;
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { detail::resumeAfter(ms, h); }
    void await_resume() noexcept {}
  };
  return Awaiter{ms};
}

// Runs fn (blocking work) on the worker pool and resumes on the main context with its result.
// fn must not touch records, controllers or widgets.
template <typename F>
auto offload(F fn) {
  using R = std::invoke_result_t<F>;
  struct State {
    F fn;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::exception_ptr error;
  };
  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      auto st = state;
      detail::runOnWorker([st, h] {
        try {
          if constexpr (std::is_void_v<R>) {
            st->fn();
          } else {
            st->result.emplace(st->fn());
          }
        } catch (...) {
          st->error = std::current_exception();
        }
        detail::postToMainContext([h] { h.resume(); });
      });
    }
    R await_resume() {
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<R>) return std::move(*state->result);
    }
  };
  auto state = std::make_shared<State>(State{std::move(fn), {}, nullptr});
  return Awaiter{std::move(state)};
}

// Runs a task to completion by iterating the default main context (tests, command-line tools).
template <typename T>
T runSync(Task<T> task) {
  task.start();
  while (!task.done()) detail::iterateMainContext(true);
  return task.result();
}

}  // namespace zelvor
