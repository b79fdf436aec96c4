// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReceiptTransfer: carries a profile's ballot receipts in its export file. The exported profile
// text stays as the profile store holds it; the receipts follow it as one more top-level entry,
// BALLOT_RECEIPTS_ENC, which a reader of profiles that does not know it ignores. Its value is
// Base64 of the wrapped-key format (IV | HMAC | AES-256-CBC) under the profile's store key
// (known only once the profile is unlocked), so that how the participant voted stays as
// protected in the file as in the store. The plain text inside is a YAML map with one list,
// "Receipts", of receipt maps.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ballot_receipt.h"
#include "utils/crypt/secure_bytes.h"

namespace zelvor {

class ReceiptTransfer {
 public:
  static constexpr const char* tag = "ReceiptTransfer";
  static constexpr const char* kExportKey = "BALLOT_RECEIPTS_ENC";

  // The entry to append to the exported profile text (ending in a line break); absent when
  // there is no receipt or encrypting failed.
  static std::optional<std::string> exportEntry(const std::vector<BallotReceipt>& receipts,
                                                const SecureBytes& key);
  // The receipts of an export file's entry; empty when it has none (an older export). Absent
  // (with *error) when the entry is there but cannot be read with this key.
  static std::optional<std::vector<BallotReceipt>> importEntry(std::string_view exportText,
                                                               const SecureBytes& key,
                                                               std::string* error = nullptr);
};

}  // namespace zelvor
