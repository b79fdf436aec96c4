// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReceiptVerifier: checks a kept ballot receipt offline, with nothing but the receipt itself.
//
// What a receipt that verifies proves: the server holding the key in the receipt signed a
// reply confirming a ballot for this event and voting, and the ballot in it is the text the
// participant's key (named in the ballot) signed, addressed to that event and voting. Nobody
// can make one without the server's private key.
// What it does not prove: that this key is the genuine server's (it is the key the client held
// then); that the reply answers exactly this ballot's votes (the server's reply names the
// event and the voting, not the ballot's content, so a server could show a confirmation of an
// earlier or later ballot of the same participant); that the ballot was counted in the result,
// or that a later ballot did not replace it.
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

  enum class Failure { None, ServerKey, ReplySignature, ReplyMismatch, BallotSignature };

  struct Result {
    Failure failure = Failure::None;
    std::string message;  // kVerified or what failed, as the screens show it
    bool ok() const { return failure == Failure::None; }
  };

  // In this order: the server key, the reply's signature (the check every live reply gets),
  // the reply belonging to the ballot, the ballot's own signature.
  static Result verify(const BallotReceipt& receipt);
};

}  // namespace zelvor
