#include "message_handler.h"

#include <map>

#include "lot_codes.h"
#include "sandbox_records.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/date_time.h"
#include "utils/log.h"
#include "utils/s_util.h"
#include "utils/s_util_date.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_writer.h"
#include "voting_counter.h"

namespace zelvor::sandbox {

namespace {
constexpr const char* kCredentialChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

std::string nameOf(const std::string& origin) {
  auto p = origin.find("://");
  return p == std::string::npos ? origin : origin.substr(p + 3);
}

// The host of a `To` value: without port and brackets.
std::string hostOf(std::string to) {
  if (!to.empty() && to.front() == '[') {
    auto close = to.find(']');
    return close == std::string::npos ? to : to.substr(1, close - 1);
  }
  if (std::count(to.begin(), to.end(), ':') == 1) to = to.substr(0, to.find(':'));
  return to;
}

bool isOwnHost(const std::string& to) {
  std::string h = hostOf(SUtils::trim(to));
  return h == "127.0.0.1" || h == "localhost" || h == "::1";
}

std::string now() {
  return SUtilDate::convertToMessageDate(DateTime::now());
}

bool equalDigest(const std::string& a, const std::string& b) {
  return crypto::equalConstantTime(crypto::asBytes(a), crypto::asBytes(b));
}
}  // namespace

MessageHandler::MessageHandler(SandboxState& state, const SandboxKeys& keys) : state_(state), keys_(keys) {}

std::string MessageHandler::signedReply(const Value::Map& map) const {
  std::string text = SUtils::trim(YamlWriter::write(map));
  auto signature = MyEcCrypt::createSignatureString(text, keys_.serverEd);
  if (!signature) {
    Log::e(tag, "signedReply; cannot sign: " + signature.error());
    return text;
  }
  return "Signature: '" + *signature + "'\n" + text;
}

std::string MessageHandler::rejection(RejectionCode code, const std::string& reason) const {
  Log::w(tag, "rejection " + std::to_string(static_cast<int>(code)) + ": " + reason);
  return signedReply(Value::Map{{"Message-Type", "rejection-notice"},
                                {"Rejection-Code", static_cast<int>(code)},
                                {"Rejection-Reason", reason},
                                {"Date", now()}});
}

std::string MessageHandler::failure(const std::string& description) const {
  Log::w(tag, "failure: " + description);
  return signedReply(
      Value::Map{{"Message-Type", "failure-notice"}, {"Failure-Description", description}, {"Date", now()}});
}

std::string MessageHandler::serverList(const std::string& origin, const std::string& shortCode,
                                       const std::string& description) {
  Value::Map entry{{"name", nameOf(origin)},
                   {"short_code", shortCode},
                   {"description", description},
                   {"key_manager", origin + "/keys/status"}};
  return signedReply(Value::Map{
      {"Message-Type", "server-list"}, {"Server-List", Value::List{Value(entry)}}, {"Date", now()}});
}

std::optional<std::pair<RejectionCode, std::string>> MessageHandler::requireRegistered(
    const SignedRequest& req, const nlohmann::json& state) {
  auto refuse = std::make_pair(RejectionCode::SenderNotRegistered,
                               std::string("Der Absender ist bei diesem Server nicht registriert oder seine "
                                           "Schlüssel sind hier nicht hinterlegt."));
  if (req.fromId.empty() || !state.contains("participants") || !state["participants"].contains(req.fromId))
    return refuse;
  const auto& p = state["participants"][req.fromId];
  std::string registered = p.value("public_key", "");
  if (registered.empty() || !equalDigest(registered, req.publicKeyText)) return refuse;
  return std::nullopt;
}

std::string MessageHandler::handle(std::string_view body, const std::string& origin) {
  try {
    std::string failureText;
    auto parsed = SignedRequest::parse(body, &failureText);
    if (!parsed) return failure(failureText);
    const SignedRequest& req = *parsed;
    Log::i(tag, "request " + req.messageType + (req.isSigned ? " (signed)" : ""));

    static const std::map<std::string, std::pair<Method, bool>> methods = {
        {"server-details-request", {&MessageHandler::serverDetails, false}},
        {"group-list-request", {&MessageHandler::groupList, false}},
        {"event-list-request", {&MessageHandler::eventList, false}},
        {"event-details-request", {&MessageHandler::eventDetails, false}},
        {"voting-list-request", {&MessageHandler::votingList, false}},
        {"voting-details-request", {&MessageHandler::votingDetails, true}},
        {"ballot", {&MessageHandler::ballot, true}},
        {"lot-code-request", {&MessageHandler::lotCodeRequest, true}},
        {"lot-request", {&MessageHandler::lotRequest, true}},
        {"key-submission", {&MessageHandler::keySubmission, true}},
        {"participant-details-request", {&MessageHandler::participantDetails, true}},
    };
    auto it = methods.find(req.messageType);
    if (it == methods.end()) return failure("Unbekannter Nachrichtentyp: " + req.messageType);
    auto [method, signatureRequired] = it->second;

    if (req.isSigned) {
      if (!req.keysValid) {
        return rejection(RejectionCode::SignatureInvalid,
                         "Die signierte Nachricht trägt keinen gültigen Public-Key (64 Bytes in Base64).");
      }
      if (!req.signatureValid) {
        return rejection(RejectionCode::SignatureInvalid, "Die Signatur der Nachricht ist ungültig.");
      }
      if (auto to = req.text("To"); to && !isOwnHost(*to)) {
        return rejection(RejectionCode::WrongRecipient,
                         "Die Nachricht ist an einen anderen Server adressiert.");
      }
    } else if (signatureRequired) {
      return rejection(RejectionCode::SignatureMissing, "Diese Nachricht muss signiert sein.");
    }

    Outcome outcome;
    bool written = state_.transact([&](nlohmann::json& state) {
      bool changed = false;
      outcome = (this->*method)(req, state, changed, origin);
      return changed && outcome.reply.has_value();
    });
    if (!written) return failure("Der Zustand des Servers konnte nicht gelesen oder geschrieben werden.");
    if (!outcome.failure.empty()) return failure(outcome.failure);
    if (outcome.refusal) return rejection(outcome.refusal->first, outcome.refusal->second);
    if (!outcome.reply) return failure("Keine Antwort.");
    if (!outcome.reply->contains("Date")) outcome.reply->set("Date", now());
    return signedReply(*outcome.reply);
  } catch (const std::exception& e) {
    Log::e(tag, std::string("handle; exception: ") + e.what());
    return failure("Die Nachricht konnte nicht verarbeitet werden.");
  } catch (...) {
    Log::e(tag, "handle; unknown exception");
    return failure("Die Nachricht konnte nicht verarbeitet werden.");
  }
}

MessageHandler::Outcome MessageHandler::serverDetails(const SignedRequest&, nlohmann::json& state, bool&,
                                                      const std::string& origin) {
  const auto& server = state["server"];
  Value::Map data{{"name", nameOf(origin)},
                  {"community", server.value("community", "")},
                  {"description", server.value("description", "")},
                  {"key_manager", origin + "/keys/status"}};
  Outcome out;
  out.reply = Value::Map{{"Message-Type", "server-details"},
                         {"Public-Key", keys_.serverPublicKeys()},
                         {"Server-Data", data},
                         {"Groups", SandboxRecords::groups(state)}};
  return out;
}

MessageHandler::Outcome MessageHandler::groupList(const SignedRequest&, nlohmann::json& state, bool&,
                                                  const std::string&) {
  Outcome out;
  out.reply = Value::Map{{"Message-Type", "group-list"}, {"Groups", SandboxRecords::groups(state)}};
  return out;
}

MessageHandler::Outcome MessageHandler::eventList(const SignedRequest& req, nlohmann::json& state, bool&,
                                                  const std::string&) {
  Outcome out;
  auto groupId = req.text("Group-Id");
  if (!groupId || groupId->empty()) {
    out.failure = "Pflichtfeld fehlt: Group-Id";
    return out;
  }
  if (!SandboxRecords::findGroup(state, *groupId)) {
    out.refusal = {RejectionCode::NotFound, "Die Gruppe '" + *groupId + "' gibt es auf diesem Server nicht."};
    return out;
  }
  Value::List events;
  for (const auto& e : state["events"]) {
    if (e.value("group_id", "") != *groupId) continue;
    events.push_back(
        Value(SandboxRecords::event(state, e, req.flag("Include-Open-Votings"), true, req.fromId)));
  }
  out.reply =
      Value::Map{{"Message-Type", "event-list"}, {"Group-Id", *groupId}, {"Events", std::move(events)}};
  return out;
}

const nlohmann::json* MessageHandler::requestedEvent(const SignedRequest& req, const nlohmann::json& state,
                                                    Outcome& out) {
  auto eventId = req.text("Event-Id");
  if (!eventId || eventId->empty()) {
    out.failure = "Pflichtfeld fehlt: Event-Id";
    return nullptr;
  }
  const auto* e = SandboxRecords::findEvent(state, *eventId);
  if (!e)
    out.refusal = {RejectionCode::NotFound,
                   "Die Veranstaltung '" + *eventId + "' gibt es auf diesem Server nicht."};
  return e;
}

MessageHandler::Outcome MessageHandler::eventDetails(const SignedRequest& req, nlohmann::json& state, bool&,
                                                     const std::string&) {
  Outcome out;
  const auto* e = requestedEvent(req, state, out);
  if (!e) return out;
  // The client adds the listed votings to voting_count, so the details carry no count of their own.
  const std::string id = e->value("id", "");
  out.reply = Value::Map{{"Message-Type", "event-details"},
                         {"Event-Data", SandboxRecords::event(state, *e, false, false, req.fromId)},
                         {"Participants", SandboxRecords::participantsCounts(state, id)},
                         {"Votings", SandboxRecords::votingsOfEvent(state, id, "all")}};
  return out;
}

MessageHandler::Outcome MessageHandler::votingList(const SignedRequest& req, nlohmann::json& state, bool&,
                                                   const std::string&) {
  Outcome out;
  const auto* e = requestedEvent(req, state, out);
  if (!e) return out;
  std::string status = req.text("Voting-Status").value_or("all");
  out.reply = Value::Map{{"Message-Type", "voting-list"},
                         {"Event-Id", e->value("id", "")},
                         {"Votings", SandboxRecords::votingsOfEvent(state, e->value("id", ""), status)}};
  return out;
}

MessageHandler::Outcome MessageHandler::votingDetails(const SignedRequest& req, nlohmann::json& state, bool&,
                                                      const std::string&) {
  Outcome out;
  if ((out.refusal = requireRegistered(req, state))) return out;
  auto eventId = req.text("Event-Id");
  auto votingId = req.text("Voting-Id");
  if (!eventId || !votingId) {
    out.failure = "Pflichtfeld fehlt: Event-Id oder Voting-Id";
    return out;
  }
  const auto* v = SandboxRecords::findVoting(state, *eventId, *votingId);
  if (!v) {
    out.refusal = {RejectionCode::NotFound,
                   "Die Abstimmung '" + *votingId + "' gibt es in dieser Veranstaltung nicht."};
    return out;
  }
  out.reply = Value::Map{{"Message-Type", "voting-details"}, {"Voting-Data", SandboxRecords::voting(*v)}};
  return out;
}

MessageHandler::Outcome MessageHandler::ballot(const SignedRequest& req, nlohmann::json& state, bool& changed,
                                               const std::string&) {
  Outcome out;
  if ((out.refusal = requireRegistered(req, state))) return out;
  auto eventId = req.text("Event-Id");
  auto votingId = req.text("Voting-Id");
  if (!eventId || !votingId) {
    out.failure = "Pflichtfeld fehlt: Event-Id oder Voting-Id";
    return out;
  }
  const auto* e = SandboxRecords::findEvent(state, *eventId);
  const auto* v = SandboxRecords::findVoting(state, *eventId, *votingId);
  if (!e || !v) {
    out.refusal = {RejectionCode::NotFound,
                   "Die Abstimmung '" + *votingId + "' gibt es in dieser Veranstaltung nicht."};
    return out;
  }
  const auto& participant = state["participants"][req.fromId];
  if (participant.value("event_id", "") != e->value("id", "")) {
    out.refusal = {RejectionCode::NotEntitled, "Du bist für diese Veranstaltung nicht stimmberechtigt."};
    return out;
  }
  if (v->value("status", "") != "open") {
    out.refusal = {RejectionCode::VotingNotOpen,
                   "Die Abstimmung ist nicht geöffnet (Status: " + v->value("status", "") + ")."};
    return out;
  }
  auto checked = VotingCounter::check(*v, req.map.find("Votes"), req.map.find("Comment"));
  if (!checked.failure.empty()) {
    out.failure = checked.failure;
    return out;
  }
  if (checked.refusal) {
    out.refusal = {checked.refusal->code, checked.refusal->reason};
    return out;
  }
  checked.ballot["date"] = now();
  // A later ballot of the same participant replaces the earlier one.
  state["ballots"][*votingId][req.fromId] = checked.ballot;
  changed = true;
  out.reply = Value::Map{
      {"Message-Type", "ballot-receipt"}, {"Event-Id", e->value("id", "")}, {"Voting-Id", *votingId}};
  return out;
}

MessageHandler::Outcome MessageHandler::lotCodeRequest(const SignedRequest& req, nlohmann::json& state,
                                                       bool& changed, const std::string& origin) {
  Outcome out;
  if ((out.refusal = requireRegistered(req, state))) return out;
  auto eventId = req.text("Event-Id");
  if (!eventId) {
    out.failure = "Pflichtfeld fehlt: Event-Id";
    return out;
  }
  const auto* e = SandboxRecords::findEvent(state, *eventId);
  nlohmann::json* deposit = nullptr;
  if (e && state.contains("deposits")) {
    for (auto& d : state["deposits"]) {
      if (d.value("event_id", "") == e->value("id", "") && d.value("participant_id", "") == req.fromId)
        deposit = &d;
    }
  }
  if (!deposit) {
    out.refusal = {RejectionCode::NoDeposit,
                   "Für Dich ist in dieser Veranstaltung kein Teilnahmecode hinterlegt."};
    return out;
  }
  if (!deposit->contains("lot_code_enc")) {
    // Deposited before the participant had keys: sealed for the server until now, encrypted
    // for the participant's registered key at the first request.
    auto lot =
        MyAesCrypt::decryptMessage(keys_.serverX, deposit->value("sealed", ""), keys_.depositorX.publicKey);
    auto participantKeys = crypto::base64Decode(state["participants"][req.fromId].value("public_key", ""));
    if (!lot || !participantKeys || participantKeys->size() != 64) {
      out.failure = "Der hinterlegte Teilnahmecode kann nicht gelesen werden.";
      return out;
    }
    auto keys = MyEcCrypt::createPublicKeysFromConcat(*participantKeys);
    keys.x.kind = KeyKind::X25519;
    auto enc = MyAesCrypt::encryptMessage(keys_.depositorX, *lot, keys.x);
    if (!enc) {
      out.failure = "Der hinterlegte Teilnahmecode kann nicht verschlüsselt werden.";
      return out;
    }
    (*deposit)["lot_code_enc"] = *enc;
    deposit->erase("sealed");
    changed = true;
  }
  out.reply = Value::Map{{"Message-Type", "lot-code-deposit"},
                         {"Event-Id", e->value("id", "")},
                         {"Lot-Code~", deposit->value("lot_code_enc", "")},
                         {"Original-Public-Key", keys_.depositorPublicKeys()},
                         {"Original-Sender", "organisation@" + nameOf(origin)},
                         {"Date", deposit->value("date", "")}};
  return out;
}

MessageHandler::Outcome MessageHandler::lotRequest(const SignedRequest& req, nlohmann::json& state,
                                                   bool& changed, const std::string&) {
  Outcome out;
  auto eventId = req.text("Event-Id");
  auto lotEnc = req.text("Lot-Code~");
  if (!eventId || !lotEnc) {
    out.failure = "Pflichtfeld fehlt: Event-Id oder Lot-Code~";
    return out;
  }
  const auto* e = SandboxRecords::findEvent(state, *eventId);
  if (!e) {
    out.refusal = {RejectionCode::NotFound,
                   "Die Veranstaltung '" + *eventId + "' gibt es auf diesem Server nicht."};
    return out;
  }
  const std::string id = e->value("id", "");
  auto lot = MyAesCrypt::decryptMessage(keys_.serverX, *lotEnc, req.keys.x);
  if (!lot) {
    out.refusal = {RejectionCode::LotCodeMalformed, "Der Teilnahmecode konnte nicht entschlüsselt werden."};
    return out;
  }
  std::string code = SUtils::trim(*lot);
  const auto rules = e->value("lot_code_rules", nlohmann::json::object());
  const std::string pattern = rules.value("pattern", "");
  if (code.empty() ||
      (!pattern.empty() && !LotCodes::crcPass(rules.value("crc_length", 1), pattern.size(), code))) {
    out.refusal = {RejectionCode::LotCodeMalformed,
                   "Der Teilnahmecode ist fehlerhaft. Bitte prüfe Deine Eingabe."};
    return out;
  }
  const std::string digest = LotCodes::digest(id, code);
  if (!state["lot_codes"].contains(digest)) {
    out.refusal = {RejectionCode::LotCodeUnknown,
                   "Dieser Teilnahmecode ist für diese Veranstaltung nicht bekannt."};
    return out;
  }
  auto& entry = state["lot_codes"][digest];
  if (entry.value("keys_submitted", false)) {
    out.refusal = {RejectionCode::LotCodeRedeemed, "Dieser Teilnahmecode wurde bereits eingelöst."};
    return out;
  }
  // Redeemed before but never followed by a key submission: the same participant gets a new
  // credential (the old one stops working), so an interrupted redemption can be repeated.
  std::string participantId = entry.value("participant_id", "");
  if (participantId.empty()) participantId = SUtil::createUuid();
  auto credential = LotCodes::randomText(20, kCredentialChars);
  if (participantId.empty() || !credential) {
    out.failure = "Zufallsquelle nicht verfügbar.";
    return out;
  }
  std::string content = SUtils::trim(
      YamlWriter::write(Value::Map{{"participant_id", participantId}, {"credential", *credential}}));
  auto enc = MyAesCrypt::encryptMessage(keys_.serverX, content, req.keys.x);
  std::fill(content.begin(), content.end(), '\0');
  if (!enc) {
    out.failure = "Der Teilnahmeschlüssel konnte nicht verschlüsselt werden.";
    return out;
  }
  auto& participant = state["participants"][participantId];
  participant["event_id"] = id;
  participant["lot_digest"] = digest;
  participant["credential_digest"] = crypto::hex(crypto::sha256(crypto::asBytes(*credential)));
  if (!participant.contains("created")) participant["created"] = now();
  std::fill(credential->begin(), credential->end(), '\0');
  entry["participant_id"] = participantId;
  entry["redeemed"] = now();
  changed = true;
  out.reply = Value::Map{{"Message-Type", "lot-content"}, {"Event-Id", id}, {"Lot-Content~", *enc}};
  return out;
}

MessageHandler::Outcome MessageHandler::keySubmission(const SignedRequest& req, nlohmann::json& state,
                                                      bool& changed, const std::string&) {
  Outcome out;
  auto mismatch = std::make_pair(RejectionCode::CredentialMismatch,
                                 std::string("Die Zugangsdaten passen nicht zu diesem Teilnehmer."));
  auto credEnc = req.text("Credential~");
  if (!credEnc) {
    out.refusal = {RejectionCode::CredentialMismatch,
                   "Die Nachricht enthält keine Zugangsdaten (Credential~)."};
    return out;
  }
  if (req.fromId.empty() || !state["participants"].contains(req.fromId)) {
    out.refusal = mismatch;
    return out;
  }
  auto& participant = state["participants"][req.fromId];
  auto credential = MyAesCrypt::decryptMessage(keys_.serverX, *credEnc, req.keys.x);
  if (!credential) {
    out.refusal = mismatch;
    return out;
  }
  std::string digest = crypto::hex(crypto::sha256(crypto::asBytes(SUtils::trim(*credential))));
  std::fill(credential->begin(), credential->end(), '\0');
  if (!equalDigest(digest, participant.value("credential_digest", "-"))) {
    out.refusal = mismatch;
    return out;
  }
  if (auto eventId = req.text("Event-Id")) {
    if (SandboxRecords::normaliseEventId(*eventId) != participant.value("event_id", "")) {
      out.refusal = {RejectionCode::NotEntitled,
                     "Diese Zugangsdaten gehören zu einer anderen Veranstaltung."};
      return out;
    }
  }
  participant["public_key"] = req.publicKeyText;
  participant["keys_registered"] = now();
  participant["status"] = "complete";
  const std::string lotDigest = participant.value("lot_digest", "");
  if (!lotDigest.empty() && state["lot_codes"].contains(lotDigest))
    state["lot_codes"][lotDigest]["keys_submitted"] = true;
  changed = true;
  out.reply = Value::Map{{"Message-Type", "key-submission-receipt"}, {"Participant-Id", req.fromId}};
  return out;
}

MessageHandler::Outcome MessageHandler::participantDetails(const SignedRequest& req, nlohmann::json& state,
                                                           bool&, const std::string&) {
  Outcome out;
  auto pid = req.text("Participant-Id");
  if (!pid || pid->empty()) {
    out.failure = "Pflichtfeld fehlt: Participant-Id";
    return out;
  }
  if (*pid != req.fromId) {
    out.refusal = {RejectionCode::NotEntitled, "Du kannst nur Deine eigenen Teilnehmerdaten abfragen."};
    return out;
  }
  if (!state["participants"].contains(*pid)) {
    out.refusal = {RejectionCode::NotFound, "Dieser Teilnehmer ist auf diesem Server nicht bekannt."};
    return out;
  }
  const auto& p = state["participants"][*pid];
  std::string key = p.value("public_key", "");
  if (key.empty()) {
    out.refusal = {RejectionCode::NoKeysRegistered, "Für diesen Teilnehmer sind keine Schlüssel hinterlegt."};
    return out;
  }
  out.reply = Value::Map{{"Message-Type", "participant-details"},
                         {"Participant-Data", Value::Map{{"participant_id", *pid},
                                                         {"public_key", key},
                                                         {"registered_on", p.value("keys_registered", "")}}}};
  return out;
}

}  // namespace zelvor::sandbox
