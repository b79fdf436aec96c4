// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/main_controller.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "controller/controller_registry.h"
#include "controller/life_cycle_controller.h"
#include "listener/uni_link_listener.h"
#include "controller/ws_client/ws_controller.h"
#include "objects/storage/path_provider.h"
#include "objects/storage/user_box.h"
#include "objects/wallet.h"
#include "platform/platform.h"
#include "platform/window_service.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {

// Making the main controller also puts a LifeCycleController into the shared registry, so that
// observer exists as soon as MainController does.
MainController::MainController() : Controller("MainController") {
  ControllerRegistry::instance().put(std::make_shared<LifeCycleController>());
}

// Empty when no MainController has been put into the registry.
std::shared_ptr<MainController> MainController::to() {
  return ControllerRegistry::instance().find<MainController>();
}

// Start-up order: data path, stores, settings read from appBox, WebSocket controller, lock file,
// window close handler, then the deep-link listener. When the wallets store cannot be opened,
// every step after initBoxen is skipped.
Task<void> MainController::initController() {
  PathProvider pathProvider;
  appDataPath = pathProvider.getAppDataPath();
  Log::d(tag, "initController() -> appDataPath: " + appDataPath.value_or("null"));

  co_await initBoxen();
  if (walletsBoxError) co_return;

  // Settings are read from appBox, so they must come after initBoxen has created it; an unset or
  // non-boolean slowMachine counts as false.
  slowMachine = getSlowMachine().value_or(false);
  extendedAppMode = getExtendedAppMode();

  co_await _initWsController();
  co_await lockFileCreate();

  if (isDesktopOrWeb()) {
    auto window = Platform::instance().window;
    if (!window) {
      Log::w(tag, "initController(): no window service, no close handler installed");
    } else {
      // The handler holds only a weak pointer, so it does not keep the controller alive; once the
      // controller is gone it answers true and the window may still close.
      std::weak_ptr<Controller> weak = weak_from_this();
      window->setCloseHandler([weak]() -> Task<bool> {
        if (auto self = std::static_pointer_cast<MainController>(weak.lock()))
          return self->_onWindowShouldClose();
        // An immediately invoked coroutine lambda gives a Task that yields true and does nothing
        // else.
        return [](void) -> Task<bool> { co_return true; }();
      });
    }
  }

  // Deep links: the listener lives for the whole run and takes a link that is already waiting.
  uniLinkListener = ControllerRegistry::instance().put(std::make_shared<UniLinkListener>(appDataPath));
  // Called after put, so the listener is already in the registry when it starts.
  uniLinkListener->initListener();
}

// Each store is opened only when absent, so a second call reuses them. A failed wallets store sets
// walletsBoxError and returns before appBox is created.
Task<void> MainController::initBoxen() {
  if (!walletsBox) {
    std::optional<fs::path> folder;
    if (appDataPath) folder = fs::path(*appDataPath);
    walletsBox = KvStore::open(kWalletsBoxName, folder);
    if (!walletsBox) {
      walletsBoxError = true;
      // Without a data path the folder stays empty, and the warning names KvStore::defaultFolder()
      // instead.
      const std::string where = appDataPath ? *appDataPath : KvStore::defaultFolder().value_or("").string();
      Log::w(tag, std::string("Cannot open ") + kWalletsBoxName + " in " + where);
      co_return;
    }
    Log::d(tag, std::string("initBoxen(); walletsBox.isOpen: ") + (walletsBox->isOpen() ? "true" : "false") +
                    "; walletsBox.path: " + walletsBox->path().string());
  }
  if (!appBox) {
    appBox = std::make_shared<AppBox>();
    appBox->initBox(appDataPath);
  }
}

// True on Linux, Windows and macOS builds, false otherwise; it decides whether a lock file and a
// close handler are used.
bool MainController::isDesktopOrWeb() const {
#if defined(__linux__) || defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  return false;
#endif
}

std::string MainController::getAppRev() const {
  return ZELVOR_VERSION;
}

// nullopt when appBox does not exist yet or the entry is missing or not boolean.
std::optional<bool> MainController::getSlowMachine() const {
  if (!appBox) return std::nullopt;
  auto v = appBox->getValue(AppBoxEnum::slowMachine);
  if (!v || !v->isBool()) return std::nullopt;
  return v->asBool();
}

// Field first, then the store, then the notification; without appBox only the in-memory value
// changes.
Task<void> MainController::setSlowMachine(bool value) {
  slowMachine = value;
  if (appBox) appBox->setValue(AppBoxEnum::slowMachine, Value(value));
  updateMe();
  co_return;
}

// Unlike getSlowMachine, this also stores the result in extendedAppMode; a missing or non-boolean
// entry reads as false.
bool MainController::getExtendedAppMode() {
  bool value = false;
  if (appBox) {
    auto v = appBox->getValue(AppBoxEnum::extendedAppMode, Value(false));
    value = v && v->isBool() && v->asBool();
  }
  extendedAppMode = value;
  return value;
}

Task<void> MainController::setExtendedAppMode(bool value) {
  extendedAppMode = value;
  if (appBox) appBox->setValue(AppBoxEnum::extendedAppMode, Value(value));
  updateMe();
  co_return;
}

// Only on desktop builds with a known data folder; for a folder "/x" the path is "/x/" followed by
// kLockFileName.
std::optional<std::string> MainController::lockFilePath() const {
  if (!isDesktopOrWeb() || !appDataPath) return std::nullopt;
  return (fs::path(*appDataPath) / kLockFileName).string();
}

// Creates or truncates the file and closes it at once, writing nothing. A failure is only logged
// and start-up continues.
Task<void> MainController::lockFileCreate() {
  const auto path = lockFilePath();
  if (!path) {
    Log::d(tag, "lockFileCreate(): no data folder, no lock file");
    co_return;
  }
  // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::w(tag, "lockFileCreate(): cannot create " + *path + ": " + std::strerror(errno));
    co_return;
  }
  ::close(fd);
  Log::d(tag, "lockFileCreate(): " + *path);
}

// A file that is already gone (ENOENT) is logged at debug level as a normal case. Other errors are
// only warned about and never reach the caller.
Task<void> MainController::lockFileDelete() {
  const auto path = lockFilePath();
  if (!path) co_return;
  if (::unlink(path->c_str()) == 0) {
    Log::d(tag, "lockFileDelete(): " + *path);
  } else if (errno == ENOENT) {
    Log::d(tag, "lockFileDelete(): " + *path + " is already gone");
  } else {
    Log::w(tag, "lockFileDelete(): cannot delete " + *path + ": " + std::strerror(errno));
  }
  co_return;
}

Task<void> MainController::_initWsController() {
  wsController = ControllerRegistry::instance().put(std::make_shared<WsController>());
  co_return;
}

// Always lets the window close, once the lock file has been removed.
Task<bool> MainController::_onWindowShouldClose() {
  co_await lockFileDelete();
  co_return true;
}

// Decodes each text entry of the wallets store into a Wallet and skips non-text or undecodable
// ones. The result is sorted newest dateU first, with entries that have no date last. The result
// is cached and returned again while the same store reports the same changeCount.
std::vector<std::shared_ptr<Wallet>> MainController::walletsInBox() const {
  std::vector<std::shared_ptr<Wallet>> result;
  if (!walletsBox) return result;
  WalletList& cached = walletList_;
  if (cached.valid && cached.store.lock() == walletsBox && cached.changeCount == walletsBox->changeCount())
    return cached.wallets;
  for (const Value& value : walletsBox->values()) {
    if (!value.isText()) continue;
    if (auto w = Wallet::fromYaml(value.asText())) result.push_back(std::move(w));
  }
  std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
    const auto& da = a->wallet->dateU;
    const auto& db = b->wallet->dateU;
    // Worked cases: da set and db missing gives true, so a comes first; both missing gives false,
    // so stable_sort keeps their store order.
    if (!da || !db) return da.has_value() && !db.has_value();
    return *da > *db;
  });
  cached.store = walletsBox;
  cached.changeCount = walletsBox->changeCount();
  cached.valid = true;
  cached.wallets = result;
  return result;
}

// Clears the cache, so the next walletsInBox decodes the store again.
void MainController::forgetWalletList() {
  walletList_ = WalletList{};
}

// Order after an unlock: hold the wallet, drop the list cache, notify, stamp and save the profile,
// record it as last wallet, open its user store, connect the WebSocket. shared_from_this keeps the
// controller alive across the awaits.
Task<void> MainController::onWalletDecrypted(std::shared_ptr<Wallet> unlocked) {
  auto self = shared_from_this();
  wallet = std::move(unlocked);
  forgetWalletList();
  updateMe();
  // A null or undecoded wallet stops after the notification, and nothing is saved.
  if (!wallet || !wallet->wallet) co_return;
  wallet->wallet->dateU = Clock::now();
  Task<bool> save = _saveWalletInBox();
  co_await std::move(save);
  if (appBox) {
    // wallet is checked again because other calls can replace it while the save is awaited.
    if (auto id = wallet ? wallet->walletId() : std::nullopt)
      appBox->setValue(AppBoxEnum::lastWallet, Value(*id));
  }
  Task<void> userBoxOpened = _initUserBox();
  co_await std::move(userBoxOpened);
  if (wsController) {
    Task<void> connected = wsController->connect();
    co_await std::move(connected);
  }
}

// Notifies only when the save worked and updateNotification is set; the result tells whether the
// save worked.
Task<bool> MainController::onWalletChanged(bool updateNotification) {
  auto self = shared_from_this();
  if (!wallet || !wallet->wallet) co_return false;
  wallet->wallet->dateU = Clock::now();
  Task<bool> save = _saveWalletInBox();
  const bool saved = co_await std::move(save);
  if (!saved) Log::e(tag, "onWalletChanged(): the profile could not be stored");
  if (saved && updateNotification) updateMe();
  co_return saved;
}

// Compares addresses, so a copy with equal contents does not count; the wallet must also hold
// password bytes and a wallet id.
bool MainController::isCurrentWallet(const Wallet& candidate) const {
  return wallet.get() == &candidate && candidate.pwdBytes && candidate.walletId();
}

// Refuses a wallet that is not the current unlocked object, so a stale reference cannot overwrite
// the stored profile. After that check, the member wallet saved below is that same object.
Task<bool> MainController::saveWallet(std::shared_ptr<Wallet> candidate, EarlierVersions earlier) {
  auto self = shared_from_this();
  if (!candidate || !isCurrentWallet(*candidate)) {
    Log::w(tag, "saveWallet(): the profile is no longer the current unlocked one; not saved");
    co_return false;
  }
  candidate->wallet->dateU = Clock::now();
  Task<bool> save = _saveWalletInBox(earlier);
  const bool saved = co_await std::move(save);
  if (saved) updateMe();
  co_return saved;
}

// Writes the current wallet's YAML under its id, flushes, then compacts: always with
// EarlierVersions::Erase, otherwise only when compactIfWorthwhile decides to. The && chain stops
// at the first failing step, and the result is then false.
Task<bool> MainController::_saveWalletInBox(EarlierVersions earlier) {
  Log::d(tag, "_saveWalletInBox()");
  if (!wallet) co_return false;
  const auto id = wallet->walletId();
  if (!id) {
    Log::e(tag, "_saveWalletInBox(): the profile is locked; not saved");
    co_return false;
  }
  if (!walletsBox) {
    Log::e(tag, "_saveWalletInBox(): the profile store is not open");
    co_return false;
  }
  // Every unlock and every ballot saves the profile; rewriting the whole store each time made
  // saving cost as much as the store's size.
  const bool ok = walletsBox->put(*id, Value(wallet->toYaml())) && walletsBox->flush() &&
                  (earlier == EarlierVersions::Erase ? walletsBox->compact() : walletsBox->compactIfWorthwhile());
  if (!ok) Log::e(tag, "_saveWalletInBox(): writing the profile store failed");
  co_return ok;
}

// A UserBox is made only when the wallet has password bytes, a hashed key and an X public key;
// otherwise userBox is left as it was.
Task<void> MainController::_initUserBox() {
  Log::d(tag, "_initMainBox()");
  if (!wallet || !wallet->pwdBytes) co_return;
  Log::d(tag, "_initMainBox(); wallet != null && wallet!.pwdBytes != null => initBox");
  const auto key = wallet->pwdForStringsHashed();
  const auto publicKey = wallet->wallet ? wallet->wallet->publicKeyX() : std::nullopt;
  if (!key || !publicKey) co_return;
  userBox = std::make_shared<UserBox>();
  userBox->initBox(publicKey->bytes, *key, appDataPath);
}

// Secrets are wiped on the shared Wallet object before the reference is dropped, so other holders
// of the same pointer lose them too. The list cache is cleared and a notification sent only if a
// wallet was open; the WebSocket is closed in either case.
Task<void> MainController::lockWallet() {
  auto self = shared_from_this();
  const bool hadOne = wallet != nullptr;
  if (wallet) wallet->wipeSecrets();
  wallet.reset();
  if (hadOne) forgetWalletList();
  if (hadOne) updateMe();
  if (wsController) {
    Task<void> closed = wsController->closeWs();
    co_await std::move(closed);
  }
}

Task<void> MainController::deleteWallet() {
  if (!wallet) co_return;
  // The id is read before the reset because it is still needed afterwards to remove the store
  // entry.
  const auto id = wallet->walletId();
  wallet->wipeSecrets();
  wallet.reset();
  forgetWalletList();
  // The entry is removed, flushed and compacted at once, as a save with EarlierVersions::Erase
  // does.
  if (id && walletsBox && walletsBox->isOpen()) {
    walletsBox->remove(*id);
    walletsBox->flush();
    walletsBox->compact();
  }
  updateMe();
}

// nullopt when there is no store, no entry, or the entry is not text.
std::optional<std::string> MainController::getYamlWallet(std::string_view walletId) const {
  if (!walletsBox) return std::nullopt;
  auto v = walletsBox->get(walletId);
  if (!v || !v->isText()) return std::nullopt;
  return v->asText();
}

std::string MainController::walletFileName() const {
  std::string fileName = "Zelvor-{n}-{d}.txt";
  const DateTime now = Clock::now();
  char stamp[32];
  // Gives two-digit year, month and day joined by dashes, then hour and minute run together, as
  // YY-MM-DD-HHMM.
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d-%02d%02d", now.year() % 100, now.month(), now.day(),
                now.hour(), now.minute());
  fileName.replace(fileName.find("{d}"), 3, stamp);
  // Without a decoded wallet, "{n}" stays in the name as it is.
  if (wallet && wallet->wallet) {
    fileName.replace(fileName.find("{n}"), 3, Constants::fileNameRegExp(wallet->wallet->name));
  }
  return fileName;
}

// Empty unless extended mode is on and a decoded wallet is open; otherwise the wallet's title in
// parentheses.
std::string MainController::currentWalletAppBarTitle() const {
  if (!wallet || !wallet->wallet || !extendedAppMode) return "";
  return "(" + wallet->wallet->title() + ")";
}

}  // namespace zelvor
