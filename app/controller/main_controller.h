// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one application controller: the data folder, the profile store "walletsBox", the
// settings store, the display settings, the lock file "app.lock", the desktop
// window-should-close handler and the deep-link listener. Registered permanently; reached
// through MainController::to() by screens (never by records: they get it as their
// WalletSaver). Its listeners hear of every change of the current profile (unlock, lock,
// delete, saving a changed profile) and of the settings (extended mode, slow machine).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/storage/app_box.h"
#include "objects/wallet_saver.h"
#include "utils/kvstore/kv_store.h"

namespace zelvor {

class UniLinkListener;
class WsController;
class UserBox;
class Wallet;

class MainController : public Controller, public WalletSaver {
 public:
  static constexpr const char* kWalletsBoxName = "walletsBox";
  static constexpr const char* kLockFileName = "app.lock";

  // Creates the LifeCycleController and registers it permanently as the life-cycle observer.
  MainController();

  // The registered instance (nullptr before start-up registered one).
  static std::shared_ptr<MainController> to();

  std::optional<std::string> appDataPath;
  std::shared_ptr<UniLinkListener> uniLinkListener;
  std::shared_ptr<WsController> wsController;
  // The unlocked profile; nullptr while none is unlocked.
  std::shared_ptr<Wallet> wallet;

  std::shared_ptr<UserBox> userBox;
  std::shared_ptr<AppBox> appBox;
  std::shared_ptr<KvStore> walletsBox;
  bool walletsBoxError = false;
  bool extendedAppMode = false;
  bool slowMachine = false;

  // Start-up: data folder, stores, settings, connection placeholder, lock file, close handler,
  // deep-link listener (registered; it takes a link already waiting). Stops after the stores
  // when the profile store could not be opened (walletsBoxError).
  Task<void> initController();
  // Opens the profile store, then the settings store.
  Task<void> initBoxen();

  bool isDesktopOrWeb() const;
  std::string getAppRev() const;

  // The stored setting; absent when none is stored.
  std::optional<bool> getSlowMachine() const;
  Task<void> setSlowMachine(bool value);
  // Reads the stored setting (false when none) into extendedAppMode and returns it.
  bool getExtendedAppMode();
  Task<void> setExtendedAppMode(bool value);

  // Desktop: write an empty "app.lock" into appDataPath (replacing one) / delete it. Deleting
  // a lock file that is already gone is no error.
  Task<void> lockFileCreate();
  Task<void> lockFileDelete();

  Task<void> _initWsController();

  // --- The current profile ---

  // Every stored profile that parses, most recently used (own account's DATE_U) first;
  // profiles without a date come last. Parsed once per change of the profile store (its
  // change count): the home asks for it several times on every redraw.
  std::vector<std::shared_ptr<Wallet>> walletsInBox() const;
  // Makes the unlocked profile current: stamps its last use, saves it, remembers it as the
  // last profile, opens its UserBox and runs the connection placeholder's connect step. A flow
  // still holding the profile that was current before finds it no longer current (WalletSaver)
  // and writes nothing.
  Task<void> onWalletDecrypted(std::shared_ptr<Wallet> unlocked);
  // Stamps the current profile's last use and saves it; listeners are told when
  // updateNotification and the save succeeded. False when there is no unlocked profile or the
  // store could not write it: the caller must say so.
  Task<bool> onWalletChanged(bool updateNotification = true);

  // WalletSaver: wallet is the current profile and unlocked.
  bool isCurrentWallet(const Wallet& candidate) const override;
  // WalletSaver: stamps the last use and saves wallet when it is still the current, unlocked
  // profile (listeners are told); false without writing anything otherwise.
  Task<bool> saveWallet(std::shared_ptr<Wallet> candidate, EarlierVersions earlier) override;
  // Writes the current profile under its id, then flushes and compacts the profile store.
  Task<bool> _saveWalletInBox(EarlierVersions earlier = EarlierVersions::MayStay);
  // Opens the unlocked profile's UserBox (key: SHA-256 of its X25519 private key).
  Task<void> _initUserBox();
  // Forgets the unlocked profile (its password units and key pairs are wiped) and closes the
  // connection placeholder. The UserBox stays open.
  Task<void> lockWallet();
  // Removes the current profile from the profile store (its UserBox file stays).
  Task<void> deleteWallet();
  // The stored text of a profile, or absent.
  std::optional<std::string> getYamlWallet(std::string_view walletId) const;
  // "Zelvor-{n}-{d}.txt" with {d} = now as yy-MM-dd-HHmm and {n} = the current profile's name
  // with every character but ASCII letters, digits and "." as "-" ({n} stays without one).
  std::string walletFileName() const;
  // "(" + own account's title + ")" when a profile is current and extendedAppMode; else "".
  std::string currentWalletAppBarTitle() const;
  // The window-should-close handler: deletes the lock file and lets the window close.
  Task<bool> _onWindowShouldClose();

 private:
  std::optional<std::string> lockFilePath() const;
  // Forgets the parsed profile list: one of its profiles is unlocked or locked in place.
  void forgetWalletList();

  // The parsed profile list and the store state it was read from.
  struct WalletList {
    std::weak_ptr<KvStore> store;
    uint64_t changeCount = 0;
    bool valid = false;
    std::vector<std::shared_ptr<Wallet>> wallets;
  };
  mutable WalletList walletList_;
};

}  // namespace zelvor
