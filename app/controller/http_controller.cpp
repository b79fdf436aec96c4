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

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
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
  Log::d(tag, "sendToServer (" + loc + ") url: " + url + "\n" + kSeparator + "\n" + Log::excerpt(text) + "\n" +
                  kSeparator);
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
  Log::d(tag, "sendToServer (" + loc + ") statusCode: " +
                  (response.statusCode ? std::to_string(*response.statusCode) : std::string("null")) +
                  ", statusText: " + Log::excerpt(response.statusText.value_or("")) + "\n" +
                  Log::excerpt(response.body.value_or("")));
  co_return response;
}

std::string HttpController::normaliseLineEnds(std::string_view text) {
  std::string out(text);
  replaceAll(out, "\r\n", "\n");
  replaceAll(out, "\r", "\n");
  return SUtils::trim(out);
}

std::string HttpController::_extractMessageFromResponseBody(std::string_view normalisedText) {
  const size_t nl = normalisedText.find('\n');
  if (nl == std::string_view::npos || nl == 0) return std::string(normalisedText);
  return std::string(normalisedText.substr(nl + 1));
}

bool HttpController::_verifyResponseSignature(std::string_view body, const PublicKey& serverKey) {
  const std::string text = normaliseLineEnds(body);
  const std::string firstLine = text.substr(0, text.find('\n'));
  if (firstLine.rfind("Signature", 0) != 0) {
    Log::d(tag, "_verifyResponseSignature: first line is no signature line");
    return false;
  }
  std::string error;
  auto parsed = YamlConverter::parse(text, &error);
  const Value* value = parsed ? parsed->get("Signature") : nullptr;
  if (!value || !value->isText()) {
    Log::d(tag, "_verifyResponseSignature: no Signature value" + (error.empty() ? "" : " (" + error + ")"));
    return false;
  }
  const std::string signature = SUtils::trim(value->asText());
  const std::string signedText = _extractMessageFromResponseBody(text);
  // What is parsed is the signature line plus the signed text, so the signed text must not
  // carry the signature line (or its value) a second time: a copy spliced in would be read
  // as part of the reply without being part of what was verified.
  if (text.find('\n') == std::string::npos || signedText.find(firstLine) != std::string::npos ||
      (!signature.empty() && signedText.find(signature) != std::string::npos)) {
    Log::d(tag, "_verifyResponseSignature: the signature line occurs again in the reply");
    return false;
  }
  const bool ok = MyEcCrypt::verifySignature(signedText, signature, serverKey);
  Log::d(tag, "_verifyResponseSignature: signature " + signature + " => " + (ok ? "true" : "false"));
  return ok;
}

bool HttpController::_verifyServerResponse(const ServerResponse& response, const PublicKey& serverKey) {
  if (!response.statusCode || *response.statusCode != 200 || !response.body) return false;
  return _verifyResponseSignature(*response.body, serverKey);
}

}  // namespace zelvor
