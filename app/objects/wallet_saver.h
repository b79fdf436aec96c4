// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a record flow needs of whoever keeps the current profile: whether a profile is still
// the current, unlocked one, and saving it. Flows that change a profile after awaiting a
// server get one from their caller, so a record never reaches up to the controller that owns
// the profile store.
#include <memory>

#include "async/task.h"

namespace zelvor {

class Wallet;

class WalletSaver {
 public:
  virtual ~WalletSaver() = default;

  // What a save does with the profile's earlier versions in the store's file. Usually they
  // may stay until the store compacts by its own rule (each is encrypted like the current
  // one); a save that replaced or dropped a secret (keys, a credential) erases them at once,
  // so the replaced secret is gone from the disk.
  enum class EarlierVersions { MayStay, Erase };

  // Whether wallet is the current profile and unlocked.
  virtual bool isCurrentWallet(const Wallet& wallet) const = 0;
  // Saves wallet when it is still the current, unlocked profile; false otherwise (nothing is
  // written then) or when the store refused the write. By value: a coroutine's reference
  // parameter would dangle when the caller passes a temporary.
  virtual Task<bool> saveWallet(std::shared_ptr<Wallet> wallet, EarlierVersions earlier) = 0;
};

}  // namespace zelvor
