// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/http_controller.h"

#include <glib.h>

#include <utility>

#include "objects/account.h"
#include "objects/api_server.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {

namespace {
const std::string kSeparator(60, '-');

bool hasUserId(const RequestSender& account) {
  return account.userId && !account.userId->empty();
}

}  // namespace

HttpController::HttpController(std::shared_ptr<HttpClient> client)
    : client_(client ? std::move(client) : HttpClient::create()) {}

std::string HttpController::hostOf(std::string_view url) {
  // The same reading of a URL as ApiServer::name().
  const std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return "";
  const char* host = g_uri_get_host(uri);
  std::string result = host ? host : "";
  g_uri_unref(uri);
  return result;
}

RequestSender HttpController::senderOf(const Account& account) {
  return RequestSender{account.userId, account.keyPairEd, account.publicKeysConcat().value_or("")};
}

RequestServer HttpController::serverOf(const ApiServer& server) {
  return RequestServer{server.serverUrl, server.publicKeyEd};
}

Task<ServerResponse> HttpController::serverRequestSigned(const Account& account, Value::Map map,
                                                         const ApiServer& server, std::string loc) {
  return serverRequestSigned(senderOf(account), std::move(map), serverOf(server), std::move(loc));
}

Task<ServerResponse> HttpController::serverRequest(Value::Map map, const Account* account,
                                                   const ApiServer& server) {
  std::optional<RequestSender> sender;
  if (account) sender = senderOf(*account);
  return serverRequest(std::move(map), std::move(sender), serverOf(server));
}

Task<std::optional<std::string>> HttpController::createServerRequest(const ApiServer& server,
                                                                     const Account& account, Value::Map map) {
  return createServerRequest(serverOf(server), senderOf(account), std::move(map));
}

HttpHeaders HttpController::requestHeaders(size_t bodyLength) {
  return {{"X-Zelvor-Version", "1.0"},
          {"X-Zelvor-Kx-Method", "1"},
          {"content-type", "text/plain"},
          {"content-length", std::to_string(bodyLength)}};
}

void HttpController::_addSenderToMessage(Value::Map& map, const RequestSender& account,
                                         const RequestServer& server) {
  map.set("From", *account.userId + "@" + hostOf(server.serverUrl));
}

std::string HttpController::_mapToYaml(const Value::Map& map) {
  return YamlWriter::write(map);
}

std::string HttpController::_addSignatureToMessage(std::string_view signature, std::string_view text) {
  std::string out = "Signature: '";
  out += signature;
  out += "'\n";
  out += text;
  return out;
}

std::optional<std::string> HttpController::buildServerRequest(const RequestServer& server,
                                                              const RequestSender& account, Value::Map map) {
  const bool signing = hasUserId(account);
  if (signing) {
    _addSenderToMessage(map, account, server);
    map.set("Public-Key", account.publicKeysConcat);
  }
  std::string text = SUtils::trim(_mapToYaml(map));
  if (!signing) return text;
  if (!account.keyPairEd) {
    Log::e(tag, "createServerRequest: account has a user id but no signing key");
    return std::nullopt;
  }
  auto signature = MyEcCrypt::createSignatureString(text, *account.keyPairEd);
  if (!signature) {
    Log::e(tag, "createServerRequest: signing failed: " + signature.error());
    return std::nullopt;
  }
  return _addSignatureToMessage(*signature, text);
}

Task<std::optional<std::string>> HttpController::createServerRequest(RequestServer server,
                                                                     RequestSender account, Value::Map map) {
  co_return buildServerRequest(server, account, std::move(map));
}

Task<ServerResponse> HttpController::serverRequestSigned(RequestSender account, Value::Map map,
                                                         RequestServer server, std::string loc) {
  map.set("To", hostOf(server.serverUrl));
  auto text = co_await createServerRequest(server, account, std::move(map));
  if (!text) {
    ServerResponse failed;
    failed.setErrorMessage(kCannotSign);
    co_return failed;
  }
  // Only a key held before this request may judge its reply (the first reply brings the keys).
  const std::optional<PublicKey> serverKey = server.publicKeyEd;
  ServerResponse response = co_await sendToServer(server.serverUrl, std::move(*text), loc);
  if (response.isOk("serverRequestSigned") && serverKey) {
    if (!_verifyServerResponse(response, *serverKey)) {
      Log::w(tag, "serverRequestSigned: reply signature missing or invalid - loc:" + loc);
      response.setSignatureFailed();
    }
  }
  co_return response;
}

Task<ServerResponse> HttpController::serverRequest(Value::Map map, std::optional<RequestSender> account,
                                                   RequestServer server) {
  if (account && hasUserId(*account)) _addSenderToMessage(map, *account, server);
  std::string text = _mapToYaml(map);
  ServerResponse response = co_await sendToServer(server.serverUrl, std::move(text));
  co_return response;
}

Task<ServerResponse> HttpController::sendToServer(std::string url, std::string text, std::string loc) {
  if (Log::debugEnabled()) {
    Log::d(tag, "sendToServer (" + loc + ") url: " + url + "\n" + kSeparator + "\n" + Log::excerpt(text) +
                    "\n" + kSeparator);
  }
  ServerResponse response;
  response.waiting = true;
  response.requestBody = text;

  auto client = client_;  // kept alive across the exchange
  HttpHeaders headers = requestHeaders(text.size());
  HttpResult result = co_await client->post(url, std::move(text), std::move(headers));
  response.waiting = false;

  const bool success = result.failure == HttpFailure::None && result.statusCode &&
                       *result.statusCode >= 200 && *result.statusCode <= 299;
  if (!success) {
    response.statusCode = result.statusCode;
    response.statusText = result.failure == HttpFailure::InvalidRequest
                              ? "Can not connect to server. Reason: " + result.statusText
                              : result.statusText;
    response.body = result.body;
    response.bodyMap = Value::Map{};
    std::string message = *response.statusText;
    if (result.body && !result.body->empty()) message += " : " + *result.body;
    response.setErrorMessage(std::move(message));
  } else {
    response.statusCode = result.statusCode;
    response.statusText = result.statusText;
    response.body = std::move(result.body);
    response.fillBodyMap(response.body);
    response.isOk(loc);
  }
  if (Log::debugEnabled()) {
    Log::d(tag, "sendToServer (" + loc + ") statusCode: " +
                    (response.statusCode ? std::to_string(*response.statusCode) : std::string("null")) +
                    ", statusText: " + Log::excerpt(response.statusText.value_or("")) + "\n" +
                    Log::excerpt(response.body.value_or("")));
  }
  co_return response;
}

std::string HttpController::normaliseLineEnds(std::string_view text) {
  // One pass: "\r\n" and a lone "\r" both become "\n".
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return SUtils::trim(out);
}

std::string HttpController::_extractMessageFromResponseBody(std::string_view normalisedText) {
  const size_t nl = normalisedText.find('\n');
  if (nl == std::string_view::npos || nl == 0) return std::string(normalisedText);
  return std::string(normalisedText.substr(nl + 1));
}

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool isAsciiSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

// The reply as normaliseLineEnds gives it, without a copy when it has no carriage return and
// only ASCII white space at its ends (the usual case); else the copy is made in storage.
std::string_view normalisedReply(std::string_view body, std::string& storage) {
  std::string_view view = body;
  while (!view.empty() && isAsciiSpace(view.front())) view.remove_prefix(1);
  while (!view.empty() && isAsciiSpace(view.back())) view.remove_suffix(1);
  const bool plainEnds = view.empty() || (static_cast<unsigned char>(view.front()) < 0x80 &&
                                          static_cast<unsigned char>(view.back()) < 0x80);
  if (plainEnds && view.find('\r') == std::string_view::npos) return view;
  storage = HttpController::normaliseLineEnds(body);
  return storage;
}

// The value of a reply's first line "Signature: <value>", the value plain or in single or
// double quotes, blanks around it ignored. Any other form gives nullopt: Base64 has no quote,
// backslash, blank or '#', so a value that would need YAML's escapes or a comment is refused
// instead of being read differently from the way the reply's parser reads it.
std::optional<std::string_view> signatureOfLine(std::string_view line) {
  constexpr std::string_view kKey = "Signature:";
  if (!line.starts_with(kKey)) return std::nullopt;
  std::string_view rest = line.substr(kKey.size());
  if (!rest.empty() && !isBlank(rest.front())) return std::nullopt;
  rest = trimBlanks(rest);
  if (!rest.empty() && (rest.front() == '\'' || rest.front() == '"')) {
    if (rest.size() < 2 || rest.back() != rest.front()) return std::nullopt;
    rest = trimBlanks(rest.substr(1, rest.size() - 2));
  }
  if (rest.empty()) return std::nullopt;
  for (char c : rest) {
    if (!isBase64Char(c)) return std::nullopt;
  }
  return rest;
}

// Whether a line of the signed text starts with a top-level key "Signature" (plain or
// quoted): read as YAML, the reply would then name its signature twice.
bool hasSignatureKeyLine(std::string_view signedText) {
  constexpr std::string_view kName = "Signature";
  for (size_t pos = signedText.find(kName); pos != std::string_view::npos;
       pos = signedText.find(kName, pos + 1)) {
    size_t lineStart = pos;
    char quote = 0;
    if (lineStart > 0 && (signedText[lineStart - 1] == '"' || signedText[lineStart - 1] == '\'')) {
      quote = signedText[--lineStart];
    }
    if (lineStart > 0 && signedText[lineStart - 1] != '\n') continue;
    size_t i = pos + kName.size();
    if (quote) {
      if (i >= signedText.size() || signedText[i] != quote) continue;
      ++i;
    }
    while (i < signedText.size() && isBlank(signedText[i])) ++i;
    if (i < signedText.size() && signedText[i] == ':') return true;
  }
  return false;
}

// Verifies a reply's signature on its raw text, without reading the reply as YAML: the first
// line must be the signature line, the signature must hold for every byte after that line, and
// the signed text must not repeat the signature line, its value or a Signature key. Gives the
// signature read when it holds.
std::optional<std::string> verifiedSignature(std::string_view body, const PublicKey& serverKey) {
  std::string storage;
  const std::string_view text = normalisedReply(body, storage);
  const size_t nl = text.find('\n');
  if (nl == std::string_view::npos) {
    Log::d(HttpController::tag, "_verifyResponseSignature: no text after the signature line");
    return std::nullopt;
  }
  const std::string_view firstLine = text.substr(0, nl);
  const std::string_view signedText = text.substr(nl + 1);
  const std::optional<std::string_view> signature = signatureOfLine(firstLine);
  if (!signature) {
    Log::d(HttpController::tag, "_verifyResponseSignature: first line is no signature line");
    return std::nullopt;
  }
  // A signed text that starts with a blank would continue the signature line when read; a
  // copy of the line, its value or the key spliced in would be read as part of the reply
  // without being what was verified.
  if (signedText.empty() || isAsciiSpace(signedText.front()) ||
      signedText.find(firstLine) != std::string_view::npos ||
      signedText.find(*signature) != std::string_view::npos || hasSignatureKeyLine(signedText)) {
    Log::d(HttpController::tag, "_verifyResponseSignature: the signature line occurs again in the reply");
    return std::nullopt;
  }
  const bool ok = MyEcCrypt::verifySignature(signedText, *signature, serverKey);
  if (Log::debugEnabled()) {
    Log::d(HttpController::tag, "_verifyResponseSignature: signature " + std::string(*signature) + " => " +
                                    (ok ? "true" : "false"));
  }
  if (!ok) return std::nullopt;
  return std::string(*signature);
}

}  // namespace

bool HttpController::_verifyResponseSignature(std::string_view body, const PublicKey& serverKey) {
  return verifiedSignature(body, serverKey).has_value();
}

bool HttpController::_verifyServerResponse(const ServerResponse& response, const PublicKey& serverKey) {
  if (!response.statusCode || *response.statusCode != 200 || !response.body) return false;
  const std::optional<std::string> signature = verifiedSignature(*response.body, serverKey);
  if (!signature) return false;
  // The reply was read into its map once on arrival; that reading must see the signature that
  // was verified, so the map and the verified bytes cannot tell two different stories. A reply
  // that did not read as a map is not accepted, however well its bytes are signed.
  if (!response.bodyMap) {
    Log::d(tag, "_verifyServerResponse: the reply did not read as a map");
    return false;
  }
  const Value* read = response.bodyMap->find("Signature");
  if (!read || !read->isText() || SUtils::trim(read->asText()) != *signature) {
    Log::d(tag, "_verifyServerResponse: the reply's map holds another signature");
    return false;
  }
  return true;
}

}  // namespace zelvor
