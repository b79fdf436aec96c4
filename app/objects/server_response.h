// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outcome of one request to a server: HTTP outcome, the reply text and map, the server's
// rejection, and the failure message the screens show. Made by HttpController, then owned by
// the caller.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/value/value.h"

namespace zelvor {

class ServerResponse {
 public:
  static constexpr const char* tag = "ServerResponse";
  static constexpr const char* kNotConvertible = "Wrong Server Response, ist weder Liste noch Map";
  static constexpr const char* kSignatureInvalid = "Server response signature is missing or invalid";

  ServerResponse();

  // Identity of the current state; renewed by every setErrorMessage.
  std::string responseId;
  // The message text that was posted.
  std::optional<std::string> requestBody;
  // HTTP status; 400 for a failure recorded without a status, 999 for an unreadable reply.
  std::optional<int> statusCode;
  // HTTP reason phrase, or the description of a transport failure.
  std::optional<std::string> statusText;
  // The reply text as received.
  std::optional<std::string> body;
  // The reply as a map (a list reply under the key "list").
  std::optional<Value::Map> bodyMap;
  bool waiting = false;
  int64_t serverRejectionCode = 0;
  std::string serverRejectionReason;
  // What the caller derived from the reply (records of an event list, participant data...).
  std::any resultData;

  // Absent when no failure is recorded, else "[ERROR]: " + the recorded text.
  std::optional<std::string> errorMessage() const;
  // Records a failure text (absent clears it) and renews responseId. A present text without a
  // status makes the status 400. This is how a caller says that it found the reply unusable
  // (no keys in it, an unreadable record...): from then on isOk gives false with this text
  // unless one of its own checks fails first. Absent withdraws the caller's failure.
  void setErrorMessage(std::optional<std::string> text);

  // Judges the reply and records why it fails; logs every failure with loc.
  bool isOk(std::string_view loc = "");

  // Parses a reply text into bodyMap (a map, or a list under "list") and returns it; on
  // failure records the conversion message with status 999 and leaves bodyMap absent.
  std::optional<Value::Map> fillBodyMap(const std::optional<std::string>& text);

  // Marks the reply as not verified: isOk gives false from now on.
  void setSignatureFailed(std::string message = kSignatureInvalid);
  bool signatureFailed() const { return signatureFailed_; }
  // A caller recorded a failure through setErrorMessage (see there).
  bool callerFailed() const { return callerFailure_.has_value(); }

 private:
  bool fail(std::string message, std::string_view loc);
  // Records a failure found while reading or judging the reply (not the caller's).
  void record(std::optional<std::string> text);

  std::optional<std::string> errorMessage_;
  std::optional<std::string> callerFailure_;
  std::optional<std::string> signatureFailure_;
  // Why fillBodyMap could not read the reply; shown with status 999.
  std::optional<std::string> readProblem_;
  bool signatureFailed_ = false;
};

}  // namespace zelvor
