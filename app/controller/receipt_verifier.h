// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReceiptVerifier: checks a kept ballot receipt offline, with nothing but the receipt itself.
//
// What a receipt that verifies proves: the server holding the key in the receipt signed a
// reply confirming a ballot for this event and voting; the ballot in it is a signed ballot for
// the same event and voting, addressed to the host of the receipt's server, and its signature
// holds under the key the ballot names (the key of the participant who sent it).
// What it does not prove: that this key is the genuine server's (it is the key the client held
// then); that the reply answers exactly this ballot's votes (the server's reply names the
// event and the voting, not the ballot's content, so a server could show a confirmation of an
// earlier or later ballot of the same participant, and whoever holds a participant key can sign
// another ballot to go with the reply); that the ballot was counted in the result, or that a
// later ballot did not replace it. The receipt's Date is the device's own record, not signed.
// Receipts kept in the profile's store are protected by the store's encryption besides.
#include <string>

#include "objects/ballot_receipt.h"

namespace zelvor {

class ReceiptVerifier {
 public:
  static constexpr const char* kVerified = "Der Beleg ist gültig: Die Antwort ist vom Server signiert.";
  static constexpr const char* kKeyInvalid = "Der Schlüssel des Servers fehlt oder ist ungültig.";
  static constexpr const char* kReplySignatureInvalid = "Die Signatur der Antwort des Servers ist ungültig.";
  static constexpr const char* kReplyMismatch = "Der gesendete Stimmzettel passt nicht zur Antwort.";
  static constexpr const char* kBallotSignatureInvalid =
      "Die Signatur des gesendeten Stimmzettels ist ungültig.";
  static constexpr const char* kBallotAddress =
      "Der Stimmzettel war nicht an den Server des Belegs gerichtet.";

  enum class Failure { None, ServerKey, ReplySignature, ReplyMismatch, BallotSignature, BallotAddress };

  struct Result {
    Failure failure = Failure::None;
    std::string message;  // kVerified or what failed, as the screens show it
    bool ok() const { return failure == Failure::None; }
  };

  // In this order: the server key, the reply's signature (the check every live reply gets),
  // the ballot's own signature, the reply belonging to the ballot, the ballot's address.
  static Result verify(const BallotReceipt& receipt);

  // Whether a reply confirms a ballot for this event and voting: a notice that is neither a
  // rejection nor a failure and names the voting (and, when it names one, the event). A reply
  // that does not name the voting makes no receipt (it would never verify).
  static bool confirms(const Value::Map& reply, const std::string& eventId, const std::string& votingId);
  // The map of a receipt's ballot as the server read it: the signed text after the signature
  // line (empty when it does not parse).
  static Value::Map ballotMap(const BallotReceipt& receipt);
};

}  // namespace zelvor
