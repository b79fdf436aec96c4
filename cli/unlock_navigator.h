// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The navigator of the command line. It has one page: the unlock page (DecryptWalletRoute),
// which it answers with the password read for the command through the same controller the
// desktop's unlock page uses. Every other route has no page here, so the core controllers skip
// their navigation (as for a page of a later step).
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/completer.h"
#include "platform/navigator.h"

namespace zelvor {
class Wallet;
}

namespace zelvor::cli {

class UnlockNavigator : public Navigator, public std::enable_shared_from_this<UnlockNavigator> {
 public:
  // Gives the password for the profile to unlock (the caller reads it when asked).
  using PasswordSource = std::function<std::string()>;
  explicit UnlockNavigator(PasswordSource password) : password_(std::move(password)) {}

  // The error text of the last unlock attempt that failed ("Passwort falsch").
  std::optional<std::string> unlockError;
  // Rethrows (once) the error of a password that could not be read: the page was closed
  // without an attempt, and the command ends with the reader's CliError.
  void rethrowPasswordError();

  void popToRoute(int routeId) override;
  void removeRoute(int routeId) override;
  int findRoute(const std::string& name) const override;
  int currentRouteId() const override { return stack_.empty() ? 0 : stack_.back().id; }
  int depth() const override { return static_cast<int>(stack_.size()); }
  bool hasRoute(const std::string& name) const override;

 protected:
  Task<RouteResult> pushEntry(RouteEntry entry) override;
  void popEntry(RouteResult result) override;
  void replaceAllEntry(RouteEntry entry) override;

 private:
  struct Entry {
    int id;
    RouteEntry route;
    Completer<RouteResult> result;
  };
  Task<void> unlock(int routeId, std::shared_ptr<Wallet> wallet);
  int indexOf(int routeId) const;
  void close(size_t index, RouteResult result);

  PasswordSource password_;
  std::exception_ptr passwordError_;
  std::vector<Entry> stack_;
  int nextId_ = 1;
};

}  // namespace zelvor::cli
