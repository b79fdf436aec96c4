// SPDX-License-Identifier: GPL-3.0-or-later
#include "participant_messages.h"

#include "deposit_fault.h"
#include "lot_codes.h"
#include "message_support.h"
#include "sandbox_records.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_util.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor::sandbox {

namespace {
// Leaves out I, O, l, 0 and 1, giving 57 characters. Credentials take 20 of them; the made-up lot
// code of the undecryptable fault takes 16.
constexpr const char* kCredentialChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
}  // namespace

ParticipantMessages::ParticipantMessages(const SandboxKeys& keys) : keys_(keys) {}

MessageOutcome ParticipantMessages::lotCodeRequest(const SignedRequest& req, nlohmann::json& state,
                                                   bool& changed, const std::string& origin) const {
  MessageOutcome out;
  // Assigns and tests in one step: any refusal from the registration check is returned as the
  // outcome.
  if ((out.refusal = MessageSupport::requireRegistered(req, state))) return out;
  auto eventId = req.text("Event-Id");
  if (!eventId) {
    out.failure = "Pflichtfeld fehlt: Event-Id";
    return out;
  }
  const auto* e = SandboxRecords::findEvent(state, *eventId);
  nlohmann::json* deposit = nullptr;
  if (e && state.contains("deposits")) {
    // The loop does not stop at a match, so with several deposits for the same event and
    // participant the last one is used.
    for (auto& d : state["deposits"]) {
      // Compares against the stored event's own id rather than the request text, so the Event-Id
      // is matched in the form findEvent resolved.
      if (d.value("event_id", "") == e->value("id", "") && d.value("participant_id", "") == req.fromId)
        deposit = &d;
    }
  }
  if (!deposit) {
    out.refusal = {RejectionCode::NoDeposit,
                   "Für Dich ist in dieser Veranstaltung kein Teilnahmecode hinterlegt."};
    return out;
  }
  // One-time conversion: once lot_code_enc exists, later requests send the stored cipher text
  // unchanged.
  if (!deposit->contains("lot_code_enc")) {
    // Deposited before the participant had keys: sealed for the server until now, encrypted
    // for the participant's registered key at the first request.
    auto lot =
        MyAesCrypt::decryptMessage(keys_.serverX, deposit->value("sealed", ""), keys_.depositorX.publicKey);
    // requireRegistered has already ensured this participant exists with a non-empty public_key.
    // The key is 64 bytes in Base64: two public keys back to back, of which the X part is used for
    // encryption.
    auto participantKeys = crypto::base64Decode(state["participants"][req.fromId].value("public_key", ""));
    if (!lot || !participantKeys || participantKeys->size() != 64) {
      out.failure = "Der hinterlegte Teilnahmecode kann nicht gelesen werden.";
      return out;
    }
    auto keys = MyEcCrypt::createPublicKeysFromConcat(*participantKeys);
    keys.x.kind = KeyKind::X25519;
    // Encrypted from the depositor's X key, whose public keys the reply sends as
    // Original-Public-Key.
    auto enc = MyAesCrypt::encryptMessage(keys_.depositorX, *lot, keys.x);
    if (!enc) {
      out.failure = "Der hinterlegte Teilnahmecode kann nicht verschlüsselt werden.";
      return out;
    }
    (*deposit)["lot_code_enc"] = *enc;
    // Removing sealed means the clear text is no longer recoverable from the state, only the
    // participant's cipher text.
    deposit->erase("sealed");
    changed = true;
  }
  // e cannot be null here, because a deposit is only found when the event was.
  Value::Map reply{{"Message-Type", "lot-code-deposit"},
                   {"Event-Id", e->value("id", "")},
                   {"Lot-Code~", deposit->value("lot_code_enc", "")},
                   {"Original-Public-Key", keys_.depositorPublicKeys()},
                   {"Original-Sender", "organisation@" + MessageSupport::nameOf(origin)},
                   {"Date", deposit->value("date", "")}};
  // The fault is applied after the normal reply is built. NoSender drops Original-Sender,
  // Undecryptable swaps the cipher text, and any other mode leaves the reply as it is.
  const DepositFault fault = DepositFault::fromState(state);
  if (fault.appliesTo(e->value("id", ""), req.fromId)) {
    Log::w(tag, "lot-code-deposit answered with the fault " + DepositFault::nameOf(fault.mode));
    if (fault.mode == DepositFault::Mode::NoSender) {
      reply.erase("Original-Sender");
    } else if (fault.mode == DepositFault::Mode::Undecryptable) {
      // May set changed, on the first use, so that the made-up cipher text is saved with the
      // deposit.
      auto foreign = foreignLotCode(*deposit, changed);
      if (!foreign) {
        out.failure = "Der hinterlegte Teilnahmecode kann nicht verschlüsselt werden.";
        return out;
      }
      reply.set("Lot-Code~", *foreign);
    }
  }
  out.reply = std::move(reply);
  return out;
}

std::optional<std::string> ParticipantMessages::foreignLotCode(nlohmann::json& deposit, bool& changed) const {
  const std::string kept = deposit.value("foreign_lot_code_enc", "");
  // Reuses the stored cipher text, so repeated requests under the fault get identical bytes.
  if (!kept.empty()) return kept;
  // Encrypted for a key pair that is thrown away at once: nobody can read it. The clear text is
  // made up and never issued, so the cipher text carries no usable lot code.
  auto stranger = MyEcCrypt::createKeyPairX();
  auto made = LotCodes::randomText(16, kCredentialChars);
  // A failure in either random source yields nothing, and the caller answers with a failure
  // notice.
  if (!stranger || !made) return std::nullopt;
  auto enc = MyAesCrypt::encryptMessage(keys_.depositorX, *made, stranger->publicKey);
  if (!enc) return std::nullopt;
  deposit["foreign_lot_code_enc"] = *enc;
  changed = true;
  return *enc;
}

MessageOutcome ParticipantMessages::lotRequest(const SignedRequest& req, nlohmann::json& state,
                                               bool& changed) const {
  MessageOutcome out;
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
  // The lot code must be encrypted for this server's X key by the same X key the request was
  // signed with.
  auto lot = MyAesCrypt::decryptMessage(keys_.serverX, *lotEnc, req.keys.x);
  if (!lot) {
    out.refusal = {RejectionCode::LotCodeMalformed, "Der Teilnahmecode konnte nicht entschlüsselt werden."};
    return out;
  }
  std::string code = SUtils::trim(*lot);
  const auto rules = e->value("lot_code_rules", nlohmann::json::object());
  const std::string pattern = rules.value("pattern", "");
  // Without a pattern there are no check digits: only an entry of nothing but separators is
  // malformed.
  if (code.empty() ||
      (pattern.empty() && LotCodes::keptForm(code, pattern, rules.value("group_separator", "-")).empty()) ||
      (!pattern.empty() && !LotCodes::crcPass(rules.value("crc_length", 1), pattern.size(), code))) {
    out.refusal = {RejectionCode::LotCodeMalformed,
                   "Der Teilnahmecode ist fehlerhaft. Bitte prüfe Deine Eingabe."};
    return out;
  }
  // The digest is per event, so the same code text under another event is a different entry.
  const std::string digest = SandboxRecords::lotDigest(*e, code);
  // Non-const operator[] creates a null lot_codes member when it is absent, and contains on null
  // is false, so the request is refused. changed stays false, so that member is not saved.
  if (!state["lot_codes"].contains(digest)) {
    out.refusal = {RejectionCode::LotCodeUnknown,
                   "Dieser Teilnahmecode ist für diese Veranstaltung nicht bekannt."};
    return out;
  }
  auto& entry = state["lot_codes"][digest];
  // keys_submitted, set by keySubmission, ends any further redemption of this code.
  if (entry.value("keys_submitted", false)) {
    out.refusal = {RejectionCode::LotCodeRedeemed, "Dieser Teilnahmecode wurde bereits eingelöst."};
    return out;
  }
  // Redeemed before but never followed by a key submission: the same participant gets a new
  // credential (the old one stops working), so an interrupted redemption can be repeated.
  std::string participantId = entry.value("participant_id", "");
  // First redemption gets a fresh UUID. A repeated one keeps the id it was given before.
  if (participantId.empty()) participantId = SUtil::createUuid();
  auto credential = LotCodes::randomText(20, kCredentialChars);
  // An empty UUID is treated like a failed random source.
  if (participantId.empty() || !credential) {
    out.failure = "Zufallsquelle nicht verfügbar.";
    return out;
  }
  std::string content = SUtils::trim(
      YamlWriter::write(Value::Map{{"participant_id", participantId}, {"credential", *credential}}));
  auto enc = MyAesCrypt::encryptMessage(keys_.serverX, content, req.keys.x);
  // Overwrites the clear credential text once it is encrypted.
  std::fill(content.begin(), content.end(), '\0');
  if (!enc) {
    out.failure = "Der Teilnahmeschlüssel konnte nicht verschlüsselt werden.";
    return out;
  }
  auto& participant = state["participants"][participantId];
  participant["event_id"] = id;
  participant["lot_digest"] = digest;
  // Only the SHA-256 hex of the credential is stored, never the credential itself. A repeated
  // redemption overwrites it, which voids the earlier credential.
  participant["credential_digest"] = crypto::hex(crypto::sha256(crypto::asBytes(*credential)));
  // Kept from the first redemption when the participant already existed.
  if (!participant.contains("created")) participant["created"] = MessageSupport::now();
  std::fill(credential->begin(), credential->end(), '\0');
  entry["participant_id"] = participantId;
  entry["redeemed"] = MessageSupport::now();
  changed = true;
  // The replay guard remembers this request's signature under the participant id.
  out.actedFor = participantId;
  out.reply = Value::Map{{"Message-Type", "lot-content"}, {"Event-Id", id}, {"Lot-Content~", *enc}};
  return out;
}

MessageOutcome ParticipantMessages::keySubmission(const SignedRequest& req, nlohmann::json& state,
                                                  bool& changed) const {
  MessageOutcome out;
  // The same refusal serves several failed checks, so the reply does not tell which one failed.
  auto mismatch = std::make_pair(RejectionCode::CredentialMismatch,
                                 std::string("Die Zugangsdaten passen nicht zu diesem Teilnehmer."));
  auto credEnc = req.text("Credential~");
  if (!credEnc) {
    out.refusal = {RejectionCode::CredentialMismatch,
                   "Die Nachricht enthält keine Zugangsdaten (Credential~)."};
    return out;
  }
  // Non-const operator[] creates an empty participants member when it is absent, so the contains
  // check is false and the request is refused.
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
  // Trimmed before hashing, like the stored digest, so surrounding whitespace from the client does
  // not matter.
  std::string digest = crypto::hex(crypto::sha256(crypto::asBytes(SUtils::trim(*credential))));
  std::fill(credential->begin(), credential->end(), '\0');
  // The default "-" is never a hex digest, so a participant without a credential digest never
  // matches.
  if (!MessageSupport::equalDigest(digest, participant.value("credential_digest", "-"))) {
    out.refusal = mismatch;
    return out;
  }
  // Event-Id is optional. When present, it is normalised before being compared with the
  // participant's event.
  if (auto eventId = req.text("Event-Id")) {
    if (SandboxRecords::normaliseEventId(*eventId) != participant.value("event_id", "")) {
      out.refusal = {RejectionCode::NotEntitled,
                     "Diese Zugangsdaten gehören zu einer anderen Veranstaltung."};
      return out;
    }
  }
  // Replaces any earlier key. Setting keys_submitted below stops the lot code from being redeemed
  // again.
  participant["public_key"] = req.publicKeyText;
  participant["keys_registered"] = MessageSupport::now();
  participant["status"] = "complete";
  const std::string lotDigest = participant.value("lot_digest", "");
  if (!lotDigest.empty() && state["lot_codes"].contains(lotDigest))
    state["lot_codes"][lotDigest]["keys_submitted"] = true;
  changed = true;
  out.actedFor = req.fromId;
  out.reply = Value::Map{{"Message-Type", "key-submission-receipt"}, {"Participant-Id", req.fromId}};
  return out;
}

MessageOutcome ParticipantMessages::participantDetails(const SignedRequest& req, nlohmann::json& state) {
  MessageOutcome out;
  auto pid = req.text("Participant-Id");
  if (!pid || pid->empty()) {
    out.failure = "Pflichtfeld fehlt: Participant-Id";
    return out;
  }
  // Only the sender's own record may be read. The route requires a signature, so fromId comes from
  // a checked message.
  if (*pid != req.fromId) {
    out.refusal = {RejectionCode::NotEntitled, "Du kannst nur Deine eigenen Teilnehmerdaten abfragen."};
    return out;
  }
  // Non-const operator[] creates an empty participants member when it is absent, so the contains
  // check is false and the request is refused.
  if (!state["participants"].contains(*pid)) {
    out.refusal = {RejectionCode::NotFound, "Dieser Teilnehmer ist auf diesem Server nicht bekannt."};
    return out;
  }
  const auto& p = state["participants"][*pid];
  std::string key = p.value("public_key", "");
  // A participant who redeemed a lot code but never submitted keys ends up here.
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
