// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ExportWallet: saves the current profile's stored text into a file the participant chooses,
// named "Zelvor-{name}-{time}.txt" by default. Started from the home screen's menu.
#include <optional>
#include <string>

#include "async/task.h"

namespace zelvor {

class ExportWallet {
 public:
  static constexpr const char* tag = "ExportWallet";
  static constexpr unsigned kMessageMillis = 3500;
  static constexpr const char* kSavedText = "Die Datei wurde gespeichert in: ";
  static constexpr const char* kFailedText = "Die Datei konnte nicht gespeichert werden: ";

  static constexpr const char* kReceiptsFailedText =
      "Die Belege des Profils konnten nicht in die Datei aufgenommen werden; es wurde nichts gespeichert.";

  // Exports the unlocked, stored current profile: the text exactly as the profile store holds
  // it, followed by the profile's ballot receipts (receiptsEntry) when it has any. Shows where
  // the file was written (the chosen path) for 3.5 seconds; nothing when the dialog was
  // cancelled. True only when a file was written. A profile whose receipts cannot be added is
  // not exported without them (the participant would lose them unknowingly).
  static Task<bool> download();
  // The encrypted receipts entry of the current profile ("" when it has no receipt): an extra
  // top-level key that readers of older exports ignore (see ReceiptTransfer). Absent when the
  // profile has receipts that could not be encrypted.
  static std::optional<std::string> receiptsEntry();
};

}  // namespace zelvor
