// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/import_controller.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "async/async.h"
#include "controller/main_controller.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/receipt_transfer.h"
#include "objects/storage/user_box.h"
#include "objects/wallet.h"
#include "platform/file_chooser.h"
#include "platform/navigator.h"
#include "platform/platform.h"
#include "ui/routes.h"
#include "ui/wallet/save_file.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/crypt/utf16_units.h"
#include "utils/log.h"

namespace zelvor {

// Fetched once. A null main controller is only rejected later, by _onWalletDecrypted.
ImportController::ImportController() : Controller("ImportController"), mainController(MainController::to()) {}

void ImportController::initController(int routeId) {
  routeId_ = routeId;
  errorText.reset();
}

void ImportController::loadWalletFile() {
  // One import at a time: a second press while the chooser or the unlock page is open does
  // nothing.
  if (running_) return;
  runFlow(_loadWalletFile());
}

void ImportController::runFlow(Task<void> flow) {
  // Bound to this controller: a flow still running when its page closes ends there.
  spawnOwned(std::move(flow));
}

// Choose a file, check its size and encoding, parse it, await the unlock page, then store it.
// running_ stays true for the whole flow so further presses are ignored, and every exit resets it.
Task<void> ImportController::_loadWalletFile() {
  // The strong reference keeps the controller alive while the frame runs, if it was still owned
  // when the flow began.
  auto self = weak_from_this().lock();
  running_ = true;
  errorText.reset();
  wallet.reset();
  // Clearing and notifying first hides the previous attempt's error before the chooser opens.
  updateMe();
  try {
    auto files = Platform::instance().files;
    std::optional<std::string> content;
    // A platform without a file chooser is treated like a cancelled choice.
    if (files) content = co_await files->openTextFile();
    if (!content) {
      Log::d(tag, "_loadWalletFile: no file chosen");
      running_ = false;
      co_return;
    }
    // The size and UTF-8 checks throw, so they end in the catch below with kWrongFile shown.
    if (content->size() > kMaxFileBytes) {
      Log::w(tag, "_loadWalletFile: the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
      throw std::runtime_error("file too large");
    }
    if (!isValidUtf8(*content)) {
      Log::w("file_action", "textFileFromExternalStorage; error: the file is not UTF-8 text");
      throw std::runtime_error("file is not UTF-8");
    }
    wallet = Wallet::fromYaml(*content);
    // The text is kept after parsing because _importReceipts reads the receipts from it once the
    // profile is stored.
    fileText_ = std::move(*content);
    // A profile without its wrapped keys could never be unlocked.
    if (wallet && !wallet->wallet->isValidAccount()) {
      Log::w(tag, "_loadWalletFile: the own account has no keys");
      wallet.reset();
    }
    if (!wallet) {
      errorText = kWrongFile;
      running_ = false;
      updateMe();
      co_return;
    }
    // A copy of the pointer, so the later steps keep working on this profile.
    const auto chosen = wallet;
    // The frame waits without holding the navigator (it would keep the page it waits for).
    auto page = [&] {
      auto nav = Platform::instance().navigator;
      if (!nav) throw std::runtime_error("no navigator");
      return nav->push<DecryptWalletRoute>(chosen);
    }();
    const auto unlocked = co_await std::move(page);
    // Only an explicit true continues. An empty result (the page was left) or false ends quietly,
    // without an error.
    if (unlocked != true) {
      Log::d(tag, "_loadWalletFile: left without unlocking");
      running_ = false;
      co_return;
    }
    // Its exceptions (no MainController, no id) also end in the catch below.
    co_await _onWalletDecrypted(chosen);
  } catch (const std::exception& e) {
    Log::e(tag, std::string("_loadWalletFile error: ") + e.what());
    errorText = kWrongFile;
    updateMe();
  }
  running_ = false;
}

// The year is reduced to two digits by % 100, and hour and minute are joined, e.g. hour 9 and
// minute 5 give "...-0905".
std::string ImportController::replacedFileName(const Wallet& stored) {
  const DateTime now = Clock::now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d-%02d%02d", now.year() % 100, now.month(), now.day(),
                now.hour(), now.minute());
  // The literal "{n}" stands in when the stored profile has no inner wallet.
  const std::string name = stored.wallet ? Constants::fileNameRegExp(stored.wallet->name) : "{n}";
  return "Zelvor-" + name + "-" + stamp + "-ersetzt.txt";
}

// With nothing stored under this id, nothing is overwritten. Without a data folder it returns
// false, and the import stops rather than replace a profile it could not keep.
bool ImportController::keepReplacedProfile(const std::string& id) {
  const auto storedText = mainController->getYamlWallet(id);
  if (!storedText) return true;
  if (!mainController->appDataPath) {
    Log::e(tag, "keepReplacedProfile: no data folder");
    return false;
  }
  auto stored = Wallet::fromYaml(*storedText);
  // The id is used in the name when the stored text no longer parses.
  std::string name = stored ? replacedFileName(*stored) : "Zelvor-" + id + "-ersetzt.txt";
  namespace fs = std::filesystem;
  const fs::path folder(*mainController->appDataPath);
  fs::path path = folder / name;
  std::error_code ec;
  // Two imports within a minute: keep both earlier states.
  for (int n = 2; fs::exists(path, ec); ++n) {
    std::string numbered = name;
    // Each try starts from the unnumbered name, so "…-ersetzt.txt" becomes "…-2-ersetzt.txt", then
    // "…-3-ersetzt.txt". An error from exists ends the loop as if the path were free.
    numbered.insert(numbered.size() - std::string("-ersetzt.txt").size(), "-" + std::to_string(n));
    path = folder / numbered;
  }
  if (!SaveFile::writeFile(path.string(), *storedText)) return false;
  Log::i(tag, "the replaced profile was kept in " + path.string());
  return true;
}

void ImportController::_importReceipts(const Wallet& unlocked) {
  // The exchange empties fileText_ on every call, so the file text is gone even when this returns
  // early.
  const std::string text = std::exchange(fileText_, std::string());
  const auto key = unlocked.pwdForStringsHashed();
  if (text.empty() || !key || !mainController->userBox) return;
  // The profile is imported either way; receipts that cannot be read are only logged.
  const auto receipts = ReceiptTransfer::importEntry(text, *key);
  if (!receipts) return;
  ReceiptStore store(mainController->userBox->box);
  size_t kept = 0;
  // Each receipt the store refuses is counted as not stored.
  for (const auto& receipt : *receipts) kept += store.add(receipt) ? 1 : 0;
  if (kept != receipts->size())
    Log::w(tag, "_importReceipts: " + std::to_string(receipts->size() - kept) + " receipts were not stored");
}

// The old stored copy is kept first. Then the profile is handed over, and the store must confirm
// it before receipts are added and the page closes.
Task<void> ImportController::_onWalletDecrypted(std::shared_ptr<Wallet> unlocked) {
  auto self = weak_from_this().lock();
  if (!mainController) throw std::runtime_error("MainController is not running");
  const auto id = unlocked->walletId();
  if (!id) throw std::runtime_error("the profile has no id");
  if (!keepReplacedProfile(*id)) {
    // The unlocked profile is discarded when the replaced one could not be kept.
    unlocked->wipeSecrets();
    errorText = kBackupFailed;
    updateMe();
    co_return;
  }
  co_await mainController->onWalletDecrypted(unlocked);
  if (!co_await mainController->onWalletChanged()) {
    // The import must not look done when the store did not take it.
    errorText = kNotStored;
    updateMe();
    co_return;
  }
  _importReceipts(*unlocked);
  auto nav = Platform::instance().navigator;
  // The page is popped only if the import page is on top, so no other page is closed. It returns
  // the profile as the result when pwdBytes is set, and no result otherwise.
  if (nav && nav->currentRouteId() == routeId_) {
    if (unlocked->pwdBytes)
      nav->pop<ImportWalletRoute>(unlocked);
    else
      nav->pop();
  } else {
    Log::w(tag, "_onWalletDecrypted: the page is no longer on top; not closed");
  }
}

}  // namespace zelvor
