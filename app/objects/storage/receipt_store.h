// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReceiptStore: the ballot receipts of a profile, kept in its encrypted per-profile store
// (UserBox). Every receipt is its own entry, so keeping one never rewrites or drops an earlier
// one: "receipt-" + hex MD5 of server URL, event and voting + "-" + a six-digit number that
// counts up per voting. A later ballot for the same voting adds to the history.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ballot_receipt.h"
#include "utils/kvstore/kv_store.h"

namespace zelvor {

class ReceiptStore {
 public:
  static constexpr const char* tag = "ReceiptStore";
  static constexpr const char* kKeyPrefix = "receipt-";

  explicit ReceiptStore(std::shared_ptr<KvStore> box) : box_(std::move(box)) {}

  // Appends the receipt and forces it to disk. False when the store is not open or the write
  // fails. A receipt already kept (same ballot and reply) is not kept twice and gives true.
  bool add(const BallotReceipt& receipt);
  // The receipts of one voting, oldest first.
  std::vector<BallotReceipt> forVoting(std::string_view serverUrl, std::string_view eventId,
                                       std::string_view votingId) const;
  // Every receipt of the profile, each voting's oldest first.
  std::vector<BallotReceipt> all() const;

  static std::string votingPrefix(std::string_view serverUrl, std::string_view eventId,
                                  std::string_view votingId);

 private:
  std::vector<BallotReceipt> withPrefix(const std::string& prefix) const;
  std::shared_ptr<KvStore> box_;
};

}  // namespace zelvor
