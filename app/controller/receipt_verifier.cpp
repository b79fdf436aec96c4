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

}  // namespace

Value::Map ReceiptVerifier::ballotMap(const BallotReceipt& receipt) {
  return YamlConverter::toMap(
      HttpController::_extractMessageFromResponseBody(HttpController::normaliseLineEnds(receipt.ballotText)));
}

bool ReceiptVerifier::confirms(const Value::Map& reply, const std::string& eventId,
                               const std::string& votingId) {
  const auto type = textOf(reply, "Message-Type");
  if (!type || type->empty() || *type == "rejection-notice" || *type == "failure-notice") return false;
  if (textOf(reply, "Voting-Id") != votingId) return false;
  // An Event-Id in the reply must be the ballot's as well.
  return !reply.contains("Event-Id") || textOf(reply, "Event-Id") == eventId;
}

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

  // Every ballot is sent signed: the signature line first, then the text naming the
  // participant's keys (Ed25519 first), whose signature must hold. Only then is what it says
  // worth comparing.
  const Value::Map ballot = ballotMap(receipt);
  const auto publicKeys = textOf(ballot, "Public-Key");
  const auto bytes = publicKeys ? crypto::base64Decode(*publicKeys) : std::nullopt;
  if (!bytes || bytes->size() != 64) return fail(Failure::BallotSignature, kBallotSignatureInvalid);
  const PublicKeys keys = MyEcCrypt::createPublicKeysFromConcat(*bytes);
  // The ballot has the same signed form as a reply: the signature line, then the signed text.
  if (!HttpController::_verifyResponseSignature(receipt.ballotText, keys.ed))
    return fail(Failure::BallotSignature, kBallotSignatureInvalid);

  if (textOf(ballot, "Message-Type") != "ballot" || textOf(ballot, "Event-Id") != receipt.eventId ||
      textOf(ballot, "Voting-Id") != receipt.votingId ||
      !confirms(*reply.bodyMap, receipt.eventId, receipt.votingId))
    return fail(Failure::ReplyMismatch, kReplyMismatch);

  // Every ballot is sent to the host of the server it was meant for.
  const std::string host = HttpController::hostOf(receipt.serverUrl);
  if (host.empty() || textOf(ballot, "To") != host) return fail(Failure::BallotAddress, kBallotAddress);
  Log::d(tag, "verify: the receipt for " + receipt.votingId + " holds");
  return {Failure::None, kVerified};
}

}  // namespace zelvor
