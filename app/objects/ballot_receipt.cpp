// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/ballot_receipt.h"

#include <cstdio>

#include "utils/constants.h"
#include "utils/date_time.h"
#include "utils/log.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {
namespace {

constexpr const char* tag = "BallotReceipt";
constexpr const char* kBallot = "Ballot";
constexpr const char* kReply = "Reply";
constexpr const char* kServerUrl = "Server-Url";
constexpr const char* kServerKey = "Server-Public-Key";
constexpr const char* kEventId = "Event-Id";
constexpr const char* kVotingId = "Voting-Id";
constexpr const char* kDate = "Date";

bool readText(const Value::Map& map, const char* key, std::string& out, std::string* error) {
  const Value* v = map.find(key);
  // An entry counts as missing when it is absent, is not a text, or is empty. The message names
  // the key.
  if (!v || !v->isText() || v->asText().empty()) {
    if (error) *error = std::string("Es fehlt der Eintrag ") + key + ".";
    return false;
  }
  out = v->asText();
  return true;
}

}  // namespace

Value::Map BallotReceipt::toMap() const {
  Value::Map map;
  // The format version is written first, so fromMap can reject other versions before it reads any
  // field.
  map.append(kFormatKey, Value(kVersion));
  map.append(kServerUrl, Value(serverUrl));
  map.append(kServerKey, Value(serverKey));
  map.append(kEventId, Value(eventId));
  map.append(kVotingId, Value(votingId));
  map.append(kDate, Value(date));
  map.append(kBallot, Value(ballotText));
  map.append(kReply, Value(replyText));
  return map;
}

std::optional<BallotReceipt> BallotReceipt::fromMap(const Value::Map& map, std::string* error) {
  const Value* version = map.find(kFormatKey);
  // The version must be an integer equal to kVersion. A quoted "1" is a text and fails this check.
  if (!version || !version->isInt() || version->asInt() != kVersion) {
    if (error) *error = "Es ist kein Beleg der Version " + std::to_string(kVersion) + ".";
    return std::nullopt;
  }
  BallotReceipt r;
  // The checks stop at the first failure, so *error names the first missing entry in this order.
  // Fields read before it are discarded along with r.
  if (!readText(map, kBallot, r.ballotText, error) || !readText(map, kReply, r.replyText, error) ||
      !readText(map, kServerUrl, r.serverUrl, error) || !readText(map, kServerKey, r.serverKey, error) ||
      !readText(map, kEventId, r.eventId, error) || !readText(map, kVotingId, r.votingId, error) ||
      !readText(map, kDate, r.date, error))
    return std::nullopt;
  return r;
}

std::string BallotReceipt::toFileText() const {
  return YamlWriter::write(toMap());
}

std::optional<BallotReceipt> BallotReceipt::fromFileText(std::string_view text, std::string* error) {
  std::string parseError;
  const auto doc = YamlConverter::parse(text, &parseError);
  // Two cases are told apart: text that is not YAML, and YAML that is not a map.
  if (!doc || !doc->isMap()) {
    // The parser's own (English) words go to the log only.
    if (!doc) Log::d(tag, "fromFileText: " + parseError);
    if (error) *error = doc ? "Die Datei enthält keine YAML-Zuordnung." : "Die Datei ist kein YAML-Text.";
    return std::nullopt;
  }
  return fromMap(doc->asMap(), error);
}

std::string BallotReceipt::fileName() const {
  // The stamp stays "0" when date does not parse as ISO 8601, so a file name is produced in every
  // case.
  std::string stamp = "0";
  if (const auto when = DateTime::fromIso8601(date)) {
    const DateTime local = when->toLocal();
    char buf[32];
    // The time is converted to local time. Each field is zero-padded to two digits, and the year
    // is reduced modulo 100, so hour 9 and minute 7 become "0907".
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d-%02d%02d", local.year() % 100, local.month(), local.day(),
                  local.hour(), local.minute());
    stamp = buf;
  }
  return "Zelvor-Beleg-" + Constants::fileNameRegExp(votingId) + "-" + stamp + ".txt";
}

}  // namespace zelvor
