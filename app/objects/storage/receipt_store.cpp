// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/receipt_store.h"

#include <algorithm>
#include <cstdio>

#include "utils/crypt/crypto_primitives.h"
#include "utils/log.h"

namespace zelvor {

std::string ReceiptStore::votingPrefix(std::string_view serverUrl, std::string_view eventId,
                                       std::string_view votingId) {
  // Hashed: a server URL may be longer than a store key may be.
  std::string joined(serverUrl);
  // The line breaks keep the fields apart: ("a","bc") and ("ab","c") join to different texts and
  // so to different hashes.
  joined += '\n';
  joined += eventId;
  joined += '\n';
  joined += votingId;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
  // Gives "receipt-" + 32 hex digits + "-". The six-digit number is appended by add.
  return std::string(kKeyPrefix) + crypto::hex(crypto::md5(bytes)) + "-";
}

std::vector<BallotReceipt> ReceiptStore::withPrefix(const std::string& prefix) const {
  std::vector<BallotReceipt> out;
  // A store that is missing or closed gives an empty list.
  if (!box_ || !box_->isOpen()) return out;
  // keys() is sorted and the numbers have a fixed width: oldest first within a voting.
  for (const std::string& key : box_->keys()) {
    if (!key.starts_with(prefix)) continue;
    const auto value = box_->get(key);
    // Non-text values are skipped silently. Text that does not parse is logged and left in the
    // store.
    if (!value || !value->isText()) continue;
    std::string error;
    if (auto receipt = BallotReceipt::fromFileText(value->asText(), &error))
      out.push_back(std::move(*receipt));
    else
      Log::w(tag, "an unreadable receipt is left as it is (" + key + "): " + error);
  }
  return out;
}

bool ReceiptStore::add(const BallotReceipt& receipt) {
  if (!box_ || !box_->isOpen()) {
    Log::w(tag, "add: the profile's store is not open");
    return false;
  }
  const std::string prefix = votingPrefix(receipt.serverUrl, receipt.eventId, receipt.votingId);
  // Counts every key of the voting, including unreadable receipts, so the numbering starts past
  // them.
  size_t count = 0;
  for (const std::string& key : box_->keys())
    if (key.starts_with(prefix)) ++count;
  const auto kept = withPrefix(prefix);
  // A receipt counts as already kept when its ballot text and reply text both match; other fields
  // are not compared.
  if (std::any_of(kept.begin(), kept.end(), [&](const BallotReceipt& r) {
        return r.ballotText == receipt.ballotText && r.replyText == receipt.replyText;
      }))
    return true;
  // The next free number: kept entries are never removed, so this is normally count + 1.
  std::string key;
  // key starts empty, so the loop always builds at least one key. With count 2 it tries
  // "…-000003", and "…-000004" if that one is taken.
  for (size_t n = count + 1; key.empty() || box_->containsKey(key); ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%06zu", n);
    key = prefix + number;
  }
  // The receipt is stored as its file text. flush runs only after a successful put.
  const bool ok = box_->put(key, Value(receipt.toFileText())) && box_->flush();
  if (!ok) Log::e(tag, "add: writing the receipt failed");
  return ok;
}

std::vector<BallotReceipt> ReceiptStore::forVoting(std::string_view serverUrl, std::string_view eventId,
                                                   std::string_view votingId) const {
  return withPrefix(votingPrefix(serverUrl, eventId, votingId));
}

std::vector<BallotReceipt> ReceiptStore::all() const {
  // The plain prefix matches every voting. Receipts are grouped by hash order, not by time across
  // votings.
  return withPrefix(kKeyPrefix);
}

}  // namespace zelvor
