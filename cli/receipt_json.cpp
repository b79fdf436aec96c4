// SPDX-License-Identifier: GPL-3.0-or-later
#include "receipt_json.h"

#include <nlohmann/json.hpp>

namespace zelvor::cli {

nlohmann::json ReceiptJson::of(const BallotReceipt& receipt, const ReceiptVerifier::Result& check) {
  // "valid" and "message" come from the verifier's result; the other four fields are copied
  // unchanged from the receipt.
  return {{"server", receipt.serverUrl}, {"event", receipt.eventId}, {"voting", receipt.votingId},
          {"date", receipt.date},        {"valid", check.ok()},      {"message", check.message}};
}

}  // namespace zelvor::cli
