// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// BallotReceipt: a confirmed ballot kept as evidence. It holds the ballot exactly as it was
// sent (the whole signed request), the server's reply exactly as it was received, the server's
// URL and Ed25519 public key at that time, the event, the voting and the date it was kept.
// The same map is the stored value in the profile's store and, as YAML text, the receipt file a
// participant exports: one self-contained document that can be checked without the profile.
// Verifying it is ReceiptVerifier's job (it needs the reply verification of the HTTP layer).
#include <optional>
#include <string>
#include <string_view>

#include "utils/value/value.h"

namespace zelvor {

struct BallotReceipt {
  // The first key of every receipt document: what the file is and in which version.
  static constexpr const char* kFormatKey = "Zelvor-Ballot-Receipt";
  static constexpr int64_t kVersion = 1;

  std::string ballotText;  // the signed request as posted, byte for byte
  std::string replyText;   // the reply as received, byte for byte
  std::string serverUrl;
  std::string serverKey;  // Base64 of the server's Ed25519 public key that judged the reply
  std::string eventId;
  std::string votingId;
  std::string date;  // when the reply was received ("2026-12-14T11:05:09+01:00")

  Value::Map toMap() const;
  // Absent (with *error) when the format key or version is not ours or a field is missing or
  // not a text.
  static std::optional<BallotReceipt> fromMap(const Value::Map& map, std::string* error = nullptr);

  // The receipt file: one YAML document that reads back into exactly these fields.
  std::string toFileText() const;
  static std::optional<BallotReceipt> fromFileText(std::string_view text, std::string* error = nullptr);

  // "Zelvor-Beleg-{voting}-{yy-MM-dd-HHmm}.txt" with the file-name rule of the profile export.
  std::string fileName() const;

  bool operator==(const BallotReceipt&) const = default;
};

}  // namespace zelvor
