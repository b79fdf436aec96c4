// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every exchange with a voting server: adds the addressing fields to a request map, writes it
// as YAML text, signs it, posts it with the protocol headers, reads and judges the reply and,
// for signed requests to a server whose key is known, verifies the reply's signature.
// A new HttpController is made for each request; it keeps nothing between requests.
// A request awaited by a flow bound to an owner (spawn with an owner, Controller::spawnOwned)
// is aborted when the owner is cancelled; the flow then ends without a ServerResponse.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/task.h"
#include "objects/server_response.h"
#include "platform/http_client.h"
#include "utils/crypt/key_pair.h"
#include "utils/value/value.h"

namespace zelvor {

class Account;
class ApiServer;

// What the envelope needs of the account that speaks.
struct RequestSender {
  // The server-assigned user identifier; absent (or empty) for an account not yet known there.
  std::optional<std::string> userId;
  // Signs the request; required when userId is present.
  std::optional<KeyPairEd> keyPairEd;
  // Base64 of the Ed25519 public key followed by the X25519 public key.
  std::string publicKeysConcat;
};

// What the envelope needs of the addressed server.
struct RequestServer {
  std::string serverUrl;
  // The server's Ed25519 key; absent until its details reply has been read.
  std::optional<PublicKey> publicKeyEd;
};

class HttpController {
 public:
  static constexpr const char* tag = "HttpController";
  static constexpr const char* kCannotSign = "Can not sign the request: the account has no signing key";

  // The standard client (HttpClient::create()) unless one is given.
  explicit HttpController(std::shared_ptr<HttpClient> client = nullptr);

  // A participant's request: To, From, Public-Key, signature line; the reply is verified with
  // the server's key when that key was known before the request.
  Task<ServerResponse> serverRequestSigned(RequestSender account, Value::Map map, RequestServer server,
                                           std::string loc);
  // Unsigned: only From (when the account has a user identifier); the text keeps its final
  // line break; the reply is not verified.
  Task<ServerResponse> serverRequest(Value::Map map, std::optional<RequestSender> account,
                                     RequestServer server);
  // The message text of a signed request (map already holding To); absent when it cannot be
  // signed (a user identifier without a signing key).
  Task<std::optional<std::string>> createServerRequest(RequestServer server, RequestSender account,
                                                       Value::Map map);
  // Posts a finished text and reads the reply.
  Task<ServerResponse> sendToServer(std::string url, std::string text, std::string loc = "");

  // The same with the profile's records: the account that speaks and the server object. The
  // values they need are copied at the call, so the records may change while a request runs.
  Task<ServerResponse> serverRequestSigned(const Account& account, Value::Map map, const ApiServer& server,
                                           std::string loc);
  // `account` may be null.
  Task<ServerResponse> serverRequest(Value::Map map, const Account* account, const ApiServer& server);
  Task<std::optional<std::string>> createServerRequest(const ApiServer& server, const Account& account,
                                                       Value::Map map);
  static RequestSender senderOf(const Account& account);
  static RequestServer serverOf(const ApiServer& server);

  // The steps, synchronous and without network (also used by tools, benchmarks and fuzzing).
  static std::optional<std::string> buildServerRequest(const RequestServer& server,
                                                       const RequestSender& account, Value::Map map);
  static void _addSenderToMessage(Value::Map& map, const RequestSender& account, const RequestServer& server);
  static std::string _mapToYaml(const Value::Map& map);
  static std::string _addSignatureToMessage(std::string_view signature, std::string_view text);
  // Whether a 200 reply carries a valid signature line of the server.
  static bool _verifyServerResponse(const ServerResponse& response, const PublicKey& serverKey);
  // Whether a raw reply text carries a valid signature line (normalised line ends, first line
  // "Signature: ...", signature over the rest).
  static bool _verifyResponseSignature(std::string_view body, const PublicKey& serverKey);
  // The signed part of a normalised reply text: without its first line and that line's break.
  static std::string _extractMessageFromResponseBody(std::string_view normalisedText);
  // "\r\n" and then "\r" become "\n"; the result is trimmed.
  static std::string normaliseLineEnds(std::string_view text);

  // The host name of a URL ("" when it does not parse).
  static std::string hostOf(std::string_view url);
  // The headers every request carries.
  static HttpHeaders requestHeaders(size_t bodyLength);

 private:
  std::shared_ptr<HttpClient> client_;
};

}  // namespace zelvor
