// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CancellationSource / CancellationToken: how a flow learns that whoever it works for (a page's
// controller, a record) is gone. The source cancels; every token copied from it sees it, also on
// worker threads (the HTTP client polls it during a transfer). A token may instead follow the
// life of an owner held by weak_ptr: it counts as cancelled once the owner is destroyed.
// An awaiter that resumes a cancelled flow throws OperationCancelled instead of returning, so no
// code after the await runs; spawn swallows it quietly.
#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zelvor {

// Thrown at the resumption of a flow whose token was cancelled.
// Deliberately not a std::exception: a flow's own `catch (const std::exception&)` (a failed
// file, a bad reply) must not take the end of the flow for an error and go on touching its page.
class OperationCancelled {
 public:
  const char* what() const noexcept { return "operation cancelled"; }
};

namespace detail {
struct CancellationState {
  std::atomic<bool> cancelled{false};
  // Set once at creation, read-only afterwards (safe to read from any thread).
  bool tracksOwner = false;
  std::weak_ptr<const void> owner;
};
}  // namespace detail

class CancellationToken {
 public:
  // A token that never cancels.
  CancellationToken() = default;

  // A token cancelled once owner is destroyed.
  template <typename T>
  static CancellationToken whileAlive(const std::shared_ptr<T>& owner) {
    auto state = std::make_shared<detail::CancellationState>();
    state->tracksOwner = true;
    state->owner = std::shared_ptr<const void>(owner);
    return CancellationToken(std::move(state));
  }

  bool canBeCancelled() const { return static_cast<bool>(state_); }
  bool isCancelled() const {
    if (!state_) return false;
    if (state_->cancelled.load(std::memory_order_acquire)) return true;
    return state_->tracksOwner && state_->owner.expired();
  }
  void throwIfCancelled() const {
    if (isCancelled()) throw OperationCancelled();
  }

 private:
  friend class CancellationSource;
  explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancellationState> state_;
};

// Copies share one state: cancelling any copy cancels them all.
class CancellationSource {
 public:
  CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

  CancellationToken token() const { return CancellationToken(state_); }
  void cancel() { state_->cancelled.store(true, std::memory_order_release); }
  bool isCancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

 private:
  std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace zelvor
