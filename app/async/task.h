// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Task<T>: a lazy, move-only coroutine. Awaiting it starts it; its continuation runs on the
// thread that completes it, which is always the UI thread because the only ways to leave it
// (delay, offload) resume through the default GMainContext.
// Each task carries a cancellation token, inherited from the task that awaits it (or bound by
// spawn); a task whose token is cancelled ends at its next resumption with OperationCancelled.
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "async/cancellation.h"

namespace zelvor {

template <typename T>
class Task;

namespace detail {

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  // The token of the flow this task runs in.
  CancellationToken cancellation;
  // Whether the body has been entered (by start() or by being awaited); it is entered once.
  bool started = false;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };

  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (error) std::rethrow_exception(error);
    if (!value) throw std::logic_error("Task result read before the task finished, or read twice");
    T out = std::move(*value);
    value.reset();
    return out;
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

// What `co_await task` suspends on: starts the task (once) with the awaiter as continuation.
template <typename T>
struct TaskAwaiter {
  std::coroutine_handle<Promise<T>> h;
  bool await_ready() noexcept { return !h || h.done(); }
  template <typename P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> cont) noexcept {
    auto& promise = h.promise();
    if constexpr (std::is_base_of_v<PromiseBase, P>) {
      // Structured cancellation: the awaited task works for the same owner as its awaiter.
      if (!promise.cancellation.canBeCancelled()) promise.cancellation = cont.promise().cancellation;
    }
    promise.continuation = cont;
    if (promise.started) return std::noop_coroutine();  // already running: it resumes cont
    promise.started = true;
    return h;
  }
  T await_resume() {
    if (!h) throw std::logic_error("awaited an empty Task");
    h.promise().cancellation.throwIfCancelled();
    return h.promise().take();
  }
};

// `co_await currentCancellation()`; a plain pointer keeps it trivial (GCC 12 mishandles
// non-trivial awaiters that do not suspend).
struct CurrentCancellationAwaiter {
  const CancellationToken* token = nullptr;
  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> h) noexcept {
    static_assert(std::is_base_of_v<PromiseBase, P>, "currentCancellation() inside a Task only");
    token = &h.promise().cancellation;
    return false;  // never suspends
  }
  CancellationToken await_resume() const noexcept { return token ? *token : CancellationToken(); }
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return handle_ && handle_.done(); }

  auto operator co_await() && noexcept { return detail::TaskAwaiter<T>{handle_}; }

  // Starts the coroutine without a continuation (used by spawn and runSync). A task is started
  // once; later calls do nothing.
  void start() {
    if (!handle_ || handle_.done() || handle_.promise().started) return;
    handle_.promise().started = true;
    handle_.resume();
  }
  // The result of a finished task; rethrows its failure.
  T result() {
    if (!handle_ || !handle_.done()) throw std::logic_error("Task result read before the task finished");
    return handle_.promise().take();
  }
  // Binds the task to a flow's token before it starts (spawn does this for its owner).
  void bindCancellation(CancellationToken token) {
    if (handle_) handle_.promise().cancellation = std::move(token);
  }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// `co_await currentCancellation()` gives the token of the flow the awaiting task runs in, for
// code that passes it further down (the HTTP client hands it to the transfer).
inline detail::CurrentCancellationAwaiter currentCancellation() noexcept { return {}; }

}  // namespace zelvor
