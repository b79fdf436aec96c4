// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wallet/export_wallet.h"

#include "controller/main_controller.h"
#include "controller/message_bar_controller.h"
#include "objects/storage/receipt_store.h"
#include "objects/storage/receipt_transfer.h"
#include "objects/storage/user_box.h"
#include "objects/wallet.h"
#include "ui/wallet/save_file.h"
#include "utils/log.h"

namespace zelvor {

// "" rather than nothing when there is no profile, box or receipt, so download can append the
// result unconditionally. It is absent only when receipts exist but there is no hashed password or
// the export fails.
std::optional<std::string> ExportWallet::receiptsEntry() {
  auto mc = MainController::to();
  if (!mc || !mc->wallet || !mc->userBox) return "";
  const auto receipts = ReceiptStore(mc->userBox->box).all();
  if (receipts.empty()) return "";
  // The receipts are encrypted with the profile's hashed strings password; without it no entry is
  // built.
  const auto key = mc->wallet->pwdForStringsHashed();
  auto entry = key ? ReceiptTransfer::exportEntry(receipts, *key) : std::nullopt;
  if (!entry) Log::e(tag, "download(): the ballot receipts could not be added");
  return entry;
}

Task<bool> ExportWallet::download() {
  auto mc = MainController::to();
  // A missing wallet, id or stored text ends with false before any dialog opens.
  const auto id = mc && mc->wallet ? mc->wallet->walletId() : std::nullopt;
  const auto text = id ? mc->getYamlWallet(*id) : std::nullopt;
  if (!text) {
    Log::e(tag, "download(): no unlocked, stored profile");
    co_return false;
  }
  Log::d(tag, "download()");
  const auto receipts = receiptsEntry();
  if (!receipts) {
    MessageBarController::to()->show(kReceiptsFailedText, kMessageMillis);
    co_return false;
  }
  // The stored text is followed directly by the receipts entry; no separator is added here.
  SaveFile file(true, mc->walletFileName(), *text + *receipts);
  const auto outcome = co_await file.save();
  switch (outcome) {
    case SaveFile::Outcome::Cancelled:
      co_return false;
    case SaveFile::Outcome::Failed:
      // filePathLazy holds the chosen path here, because save sets it before writing; the proposed
      // name is only a fallback.
      MessageBarController::to()->show(kFailedText + file.filePathLazy.value_or(file.fileName),
                                       kMessageMillis);
      co_return false;
    case SaveFile::Outcome::Written:
      break;
  }
  // Only Written reaches this line, so filePathLazy holds the chosen path.
  MessageBarController::to()->show(kSavedText + *file.filePathLazy, kMessageMillis);
  co_return true;
}

}  // namespace zelvor
