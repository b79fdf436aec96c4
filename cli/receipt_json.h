// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of a receipt in the JSON output of receipts and verify-receipt: where it was
// sent, when, and whether it verifies.
#include <nlohmann/json_fwd.hpp>

#include "controller/receipt_verifier.h"
#include "objects/ballot_receipt.h"

namespace zelvor::cli {

class ReceiptJson {
 public:
  static nlohmann::json of(const BallotReceipt& receipt, const ReceiptVerifier::Result& check);
};

}  // namespace zelvor::cli
