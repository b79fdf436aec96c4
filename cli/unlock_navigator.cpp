// SPDX-License-Identifier: GPL-3.0-or-later
#include "unlock_navigator.h"

#include <utility>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "password_reader.h"
#include "ui/routes.h"
#include "ui/wallet/decrypt_wallet_controller.h"

namespace zelvor::cli {

bool UnlockNavigator::hasRoute(const std::string& name) const {
  return name == DecryptWalletRoute::name;
}

int UnlockNavigator::indexOf(int routeId) const {
  for (size_t i = 0; i < stack_.size(); ++i)
    if (stack_[i].id == routeId) return static_cast<int>(i);
  return -1;
}

int UnlockNavigator::findRoute(const std::string& name) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (it->route.name == name) return it->id;
  return 0;
}

void UnlockNavigator::close(size_t index, RouteResult result) {
  Entry e = std::move(stack_[index]);
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(index));
  ControllerRegistry::instance().releaseRoute(e.id);
  e.result.complete(std::move(result));
}

void UnlockNavigator::popToRoute(int routeId) {
  if (indexOf(routeId) < 0) return;
  while (!stack_.empty() && stack_.back().id != routeId) close(stack_.size() - 1, {});
}

void UnlockNavigator::removeRoute(int routeId) {
  if (const int i = indexOf(routeId); i >= 0) close(static_cast<size_t>(i), {});
}

Task<RouteResult> UnlockNavigator::pushEntry(RouteEntry entry) {
  if (!hasRoute(entry.name)) {
    Completer<RouteResult> none;
    none.complete({});
    return none.wait();
  }
  const int id = nextId_++;
  const auto* wallet = entry.argAs<DecryptWalletRoute::Arg>();
  std::shared_ptr<Wallet> locked = wallet ? *wallet : nullptr;
  stack_.push_back(Entry{id, std::move(entry), {}});
  Task<RouteResult> result = stack_.back().result.wait();
  spawn(unlock(id, std::move(locked)), "UnlockNavigator");
  return result;
}

Task<void> UnlockNavigator::unlock(int routeId, std::shared_ptr<Wallet> wallet) {
  auto self = shared_from_this();
  // The desktop's unlock page: its controller checks the password and closes the page with true.
  auto controller = ControllerRegistry::instance().put(std::make_shared<DecryptWalletController>(), routeId);
  controller->initController(wallet, routeId);
  // A reader that fails (no terminal, a closed descriptor, nothing given) must still close the
  // page: an error left inside this detached task would leave the caller waiting forever.
  std::string password;
  try {
    password = password_();
  } catch (...) {
    passwordError_ = std::current_exception();
  }
  if (passwordError_) {
    removeRoute(routeId);
    co_return;
  }
  Task<void> attempt = controller->_decryptWallet(password);
  PasswordReader::wipe(password);
  co_await std::move(attempt);
  unlockError = controller->errorText;
  // A wrong password leaves the page open on the desktop; here it is left, as a person would.
  removeRoute(routeId);
}

void UnlockNavigator::rethrowPasswordError() {
  if (!passwordError_) return;
  std::exception_ptr error = std::exchange(passwordError_, nullptr);
  std::rethrow_exception(error);
}

void UnlockNavigator::popEntry(RouteResult result) {
  if (stack_.empty()) return;
  if (!result.empty() && result.routeName != stack_.back().route.name) result = {};
  close(stack_.size() - 1, std::move(result));
}

void UnlockNavigator::replaceAllEntry(RouteEntry entry) {
  while (!stack_.empty()) close(stack_.size() - 1, {});
  stack_.push_back(Entry{nextId_++, std::move(entry), {}});
}

}  // namespace zelvor::cli
