// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/receipt_verifier.h"

#include <optional>

#include "controller/http_controller.h"
#include "objects/server_response.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor {
namespace {

constexpr const char* tag = "ReceiptVerifier";

ReceiptVerifier::Result fail(ReceiptVerifier::Failure failure, const char* message) {
  return {failure, message};
}

std::optional<std::string> textOf(const Value::Map& map, const char* key) {
  const Value* v = map.find(key);
  if (!v || !v->isText()) return std::nullopt;
  return v->asText();
}

// The ballot's map as the server read it: the signed text after the signature line.
Value::Map ballotMap(const std::string& ballotText) {
  return YamlConverter::toMap(
      HttpController::_extractMessageFromResponseBody(HttpController::normaliseLineEnds(ballotText)));
}

// The reply confirms a ballot for the receipt's event and voting, and the ballot is one for
// the same: the server's reply names the event and the voting it took the ballot for.
bool replyMatchesBallot(const BallotReceipt& receipt, const Value::Map& reply, const Value::Map& ballot) {
  if (textOf(ballot, "Message-Type") != "ballot") return false;
  if (textOf(ballot, "Event-Id") != receipt.eventId || textOf(ballot, "Voting-Id") != receipt.votingId)
    return false;
  const auto type = textOf(reply, "Message-Type");
  if (!type || type->empty() || *type == "rejection-notice" || *type == "failure-notice") return false;
  if (textOf(reply, "Voting-Id") != receipt.votingId) return false;
  // An Event-Id in the reply must be the ballot's as well.
  if (reply.contains("Event-Id") && textOf(reply, "Event-Id") != receipt.eventId) return false;
  return true;
}

}  // namespace

ReceiptVerifier::Result ReceiptVerifier::verify(const BallotReceipt& receipt) {
  const auto keyBytes = crypto::base64Decode(receipt.serverKey);
  if (!keyBytes || keyBytes->size() != 32) return fail(Failure::ServerKey, kKeyInvalid);
  const PublicKey serverKey = MyEcCrypt::createPublicKeyEdFromSeed(*keyBytes);

  // The reply as a live one is judged: a 200 reply, read into its map once, whose signature
  // holds for its raw text and is the one its map names.
  ServerResponse reply;
  reply.statusCode = 200;
  reply.body = receipt.replyText;
  reply.fillBodyMap(reply.body);
  if (!HttpController::_verifyServerResponse(reply, serverKey))
    return fail(Failure::ReplySignature, kReplySignatureInvalid);

  const Value::Map ballot = ballotMap(receipt.ballotText);
  if (!replyMatchesBallot(receipt, *reply.bodyMap, ballot))
    return fail(Failure::ReplyMismatch, kReplyMismatch);

  // A signed ballot names the participant's keys (Ed25519 first): its signature must hold.
  // An unsigned ballot has neither; one of the two alone is a broken ballot.
  const auto publicKeys = textOf(ballot, "Public-Key");
  const bool signedBallot = receipt.ballotText.starts_with("Signature:");
  if (publicKeys || signedBallot) {
    const auto bytes = publicKeys ? crypto::base64Decode(*publicKeys) : std::nullopt;
    if (!bytes || bytes->size() != 64) return fail(Failure::BallotSignature, kBallotSignatureInvalid);
    const PublicKeys keys = MyEcCrypt::createPublicKeysFromConcat(*bytes);
    // The ballot has the same signed form as a reply: the signature line, then the signed text.
    if (!HttpController::_verifyResponseSignature(receipt.ballotText, keys.ed))
      return fail(Failure::BallotSignature, kBallotSignatureInvalid);
  }
  Log::d(tag, "verify: the receipt for " + receipt.votingId + " holds");
  return {Failure::None, kVerified};
}

}  // namespace zelvor
