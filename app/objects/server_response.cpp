// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/server_response.h"

#include <sys/random.h>

#include <cerrno>

#include "utils/log.h"
#include "utils/s_util.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor {

namespace {
// A value the server should have sent as text, in its written form ("" when absent).
std::string writtenForm(const Value* v) {
  if (!v || v->isNull()) return "";
  return v->toString();
}

// A random UUID (version 4) naming one reply. It is no secret, so it comes straight from the
// kernel: OpenSSL's generator would be set up (megabytes of state) for nothing but an id.
std::string newResponseId() {
  unsigned char b[16];
  size_t filled = 0;
  while (filled < sizeof b) {
    const ssize_t n = getrandom(b + filled, sizeof b - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log::e(ServerResponse::tag, "newResponseId: random source failed");
      return {};
    }
    filled += static_cast<size_t>(n);
  }
  return SUtil::uuidV4(b);
}
}  // namespace

ServerResponse::ServerResponse() : responseId(newResponseId()) {}

std::optional<std::string> ServerResponse::errorMessage() const {
  if (!errorMessage_) return std::nullopt;
  return "[ERROR]: " + *errorMessage_;
}

void ServerResponse::setErrorMessage(std::optional<std::string> text) {
  callerFailure_ = text;
  record(std::move(text));
}

void ServerResponse::record(std::optional<std::string> text) {
  errorMessage_ = std::move(text);
  responseId = newResponseId();
  if (!statusCode && errorMessage_) statusCode = 400;
}

bool ServerResponse::fail(std::string message, std::string_view loc) {
  record(std::move(message));
  Log::w(tag, "ServerResponse.isOk() - " + *errorMessage() + " - loc:" + std::string(loc));
  return false;
}

bool ServerResponse::isOk(std::string_view loc) {
  const std::string where(loc);
  if (!statusCode) return fail("statusCode is Null!", loc);
  if (*statusCode != 200) {
    std::string message = "statusCode is: " + std::to_string(*statusCode) + "!";
    // An unreadable reply says why, not only its made-up status.
    if (*statusCode == 999 && readProblem_) message += " " + *readProblem_;
    return fail(std::move(message), loc);
  }
  if (!body) return fail("body is Null!", loc);
  if (!bodyMap) return fail("bodyMap is Null!", loc);

  const Value* type = bodyMap->find("Message-Type");
  if (!type || type->isNull()) {
    Log::w(tag, "No Message-Type found... - loc:" + where);
  } else if (type->isText() && type->asText() == "rejection-notice") {
    const Value* code = bodyMap->find("Rejection-Code");
    const Value* reason = bodyMap->find("Rejection-Reason");
    // A code that is no integer counts as no code; a reason that is no text is shown as written.
    serverRejectionCode = code && code->isInt() ? code->asInt() : 0;
    serverRejectionReason = reason && reason->isText() ? reason->asText() : writtenForm(reason);
    const std::string suffix = " (" + std::to_string(serverRejectionCode) + ")";
    record("Server response: " + serverRejectionReason + suffix);
    Log::w(tag, "Rejection-Reason: " + serverRejectionReason + suffix + " - loc:" + where);
    return false;
  } else if (type->isText() && type->asText() == "failure-notice") {
    const Value* d = bodyMap->find("Failure-Description");
    const std::string description = d && d->isText() ? d->asText() : writtenForm(d);
    record("ServerResponse: Failure-Description: " + description);
    Log::w(tag, "ServerResponse: .isOk() - Message-Type: 'failure-notice' found! - Description: " +
                    description + " - loc:" + where);
    return false;
  }

  // A reply whose signature did not verify never counts as good, whatever it says.
  if (signatureFailed_) return fail(signatureFailure_.value_or(kSignatureInvalid), loc);
  // Nor does a reply that the caller found unusable after it was judged.
  if (callerFailure_) return fail(*callerFailure_, loc);
  return true;
}

std::optional<Value::Map> ServerResponse::fillBodyMap(const std::optional<std::string>& text) {
  bodyMap.reset();
  readProblem_.reset();
  std::string problem;
  if (!text) {
    problem = "no reply text";
  } else {
    std::string error;
    auto value = YamlConverter::parse(*text, &error);
    if (!value) {
      problem = error;
    } else if (value->isMap()) {
      const Value* key = value->asMap().find("Public-Key");
      if (key && !key->isText()) {
        problem = "Public-Key is not a text";
      } else {
        bodyMap = std::move(value->asMap());
        return bodyMap;
      }
    } else if (value->isList()) {
      Value::Map wrapped;
      wrapped.set("list", std::move(*value));
      bodyMap = std::move(wrapped);
      return bodyMap;
    } else {
      problem = kNotConvertible;
    }
  }
  record("Could not convert server's YAML message:\n " + problem);
  readProblem_ = problem;
  statusCode = 999;
  return std::nullopt;
}

void ServerResponse::setSignatureFailed(std::string message) {
  signatureFailed_ = true;
  signatureFailure_ = message;
  record(std::move(message));
}

}  // namespace zelvor
