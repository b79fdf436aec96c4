// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Completer<T>: a one-shot result that a coroutine can wait for. complete() stores the value and
// resumes the waiter on the main context (never inside the caller of complete(), so whoever
// completes, e.g. a page being popped, finishes its own work first). A Completer whose last copy
// goes without a value (a navigator torn down with pages still open) ends its waiters with
// OperationCancelled, so their flows unwind instead of waiting for ever.
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "async/async.h"
#include "async/task.h"

namespace zelvor {

template <typename T>
class Completer {
 public:
  Completer() : state_(std::make_shared<State>()), owner_(std::make_shared<Owner>(state_)) {}

  // Stores value unless a value is already there; returns whether it was taken.
  bool complete(T value) {
    if (state_->value) return false;
    state_->value.emplace(std::move(value));
    if (!state_->waiters.empty()) {
      auto st = state_;
      detail::postToMainContext([st] {
        // Each resumed waiter may destroy others (their awaiters then leave the list).
        while (!st->waiters.empty()) {
          auto h = st->waiters.front();
          st->waiters.erase(st->waiters.begin());
          h.resume();
        }
      });
    }
    return true;
  }

  bool isCompleted() const { return state_->value.has_value(); }

  // A task that finishes with the value once it is there. Several waits share the value and
  // every one of them is resumed on completion.
  // The task holds the shared state, not the Completer, so it may outlive this object.
  Task<T> wait() const { return waitFor(state_); }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
    bool abandoned = false;
  };
  // Shared by the copies of one Completer (not by its waiters): the last one to go abandons
  // the value. Waiters are resumed at once; nothing may come later to run them.
  struct Owner {
    explicit Owner(std::shared_ptr<State> state) : st(std::move(state)) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() {
      if (st->value) return;
      st->abandoned = true;
      while (!st->waiters.empty()) {
        auto h = st->waiters.front();
        st->waiters.erase(st->waiters.begin());
        h.resume();
      }
    }
    std::shared_ptr<State> st;
  };
  static Task<T> waitFor(std::shared_ptr<State> st) {
    // A named awaiter: GCC 12 destroys a non-trivial temporary awaiter twice when await_ready
    // is already true.
    Awaiter awaiter{st, {}};
    T value = co_await awaiter;
    co_return value;
  }
  struct Awaiter {
    std::shared_ptr<State> st;
    std::coroutine_handle<> mine;
    bool await_ready() const noexcept { return st->value.has_value() || st->abandoned; }
    void await_suspend(std::coroutine_handle<> h) noexcept {
      mine = h;
      st->waiters.push_back(h);
    }
    T await_resume() const {
      if (!st->value) throw OperationCancelled();
      return *st->value;
    }
    // A waiting task destroyed before completion must not be resumed later.
    ~Awaiter() {
      if (!mine || !st) return;
      for (auto it = st->waiters.begin(); it != st->waiters.end(); ++it) {
        if (*it == mine) {
          st->waiters.erase(it);
          break;
        }
      }
    }
  };
  std::shared_ptr<State> state_;
  std::shared_ptr<Owner> owner_;
};

}  // namespace zelvor
