// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_handler.h"

#include <algorithm>

#include "ballot_messages.h"
#include "lot_request_fault.h"
#include "message_support.h"
#include "replay_guard.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor::sandbox {

namespace {
// The host of a `To` value: without port and brackets.
std::string hostOf(std::string to) {
  // Bracketed form: "[::1]:8443" yields "::1". Without a closing bracket the text comes back
  // unchanged.
  if (!to.empty() && to.front() == '[') {
    auto close = to.find(']');
    return close == std::string::npos ? to : to.substr(1, close - 1);
  }
  // Exactly one colon means "host:port", so "localhost:8443" becomes "localhost". A bare IPv6
  // address such as "::1" has several colons and is kept whole.
  if (std::count(to.begin(), to.end(), ':') == 1) to = to.substr(0, to.find(':'));
  return to;
}

bool isOwnHost(const std::string& to) {
  std::string h = hostOf(SUtils::trim(to));
  // Only loopback names count as this server. A To naming any other host, even another name of the
  // same machine, is refused.
  return h == "127.0.0.1" || h == "localhost" || h == "::1";
}
}  // namespace

MessageHandler::MessageHandler(SandboxState& state, const SandboxKeys& keys, ListedServer server)
    : state_(state), keys_(keys), reads_(keys, std::move(server)), participants_(keys) {
  using Req = const SignedRequest&;
  using State = nlohmann::json&;
  using Origin = const std::string&;
  // The lambdas capture references to this object's reads_ and participants_, so each route stays
  // bound to the instance that built it.
  const auto& r = reads_;
  const auto& p = participants_;
  // Each Route is the method, then signatureRequired, then replayGuarded. A message type missing
  // from this map gets a failure notice.
  routes_ = {
      {"server-details-request",
       {[&r](Req q, State s, bool&, Origin o) { return r.serverDetails(q, s, o); }, false, false}},
      {"group-list-request",
       {[&r](Req q, State s, bool&, Origin) { return r.groupList(q, s); }, false, false}},
      {"event-list-request",
       {[&r](Req q, State s, bool&, Origin) { return r.eventList(q, s); }, false, false}},
      {"event-details-request",
       {[&r](Req q, State s, bool&, Origin) { return r.eventDetails(q, s); }, false, false}},
      {"voting-list-request",
       {[&r](Req q, State s, bool&, Origin) { return r.votingList(q, s); }, false, false}},
      {"voting-details-request",
       {[&r](Req q, State s, bool&, Origin) { return r.votingDetails(q, s); }, true, false}},
      {"ballot",
       {[](Req q, State s, bool& c, Origin) { return BallotMessages::ballot(q, s, c); }, true, true}},
      // Fetching a deposit changes nothing a replay could exploit: the reply is encrypted for
      // the registered keys, and the one change (sealed -> encrypted) happens only once anyway.
      {"lot-code-request",
       {[&p](Req q, State s, bool& c, Origin o) { return p.lotCodeRequest(q, s, c, o); }, true, false}},
      // A replayed lot-request would hand out a new credential and so void the one the
      // participant is about to submit.
      {"lot-request", {[&p](Req q, State s, bool& c, Origin) { return p.lotRequest(q, s, c); }, true, true}},
      // A replayed key submission would register keys the participant has since replaced.
      {"key-submission",
       {[&p](Req q, State s, bool& c, Origin) { return p.keySubmission(q, s, c); }, true, true}},
      {"participant-details-request",
       {[](Req q, State s, bool&, Origin) { return ParticipantMessages::participantDetails(q, s); }, true,
        false}},
  };
}

std::string MessageHandler::signedReply(const Value::Map& map) const {
  // The signature covers exactly the trimmed YAML that follows the Signature line, so the text
  // must not change after signing.
  std::string text = SUtils::trim(YamlWriter::write(map));
  auto signature = MyEcCrypt::createSignatureString(text, keys_.serverEd);
  if (!signature) {
    Log::e(tag, "signedReply; cannot sign: " + signature.error());
    // When signing fails, the reply still goes out as plain YAML without a Signature line rather
    // than as an error.
    return text;
  }
  return "Signature: '" + *signature + "'\n" + text;
}

std::string MessageHandler::rejection(RejectionCode code, const std::string& reason) const {
  Log::w(tag, "rejection " + std::to_string(static_cast<int>(code)) + ": " + reason);
  return signedReply(Value::Map{{"Message-Type", "rejection-notice"},
                                {"Rejection-Code", static_cast<int>(code)},
                                {"Rejection-Reason", reason},
                                {"Date", MessageSupport::now()}});
}

std::string MessageHandler::failure(const std::string& description) const {
  Log::w(tag, "failure: " + description);
  return signedReply(Value::Map{{"Message-Type", "failure-notice"},
                                {"Failure-Description", description},
                                {"Date", MessageSupport::now()}});
}

std::string MessageHandler::serverList(Value::List entries) const {
  return signedReply(Value::Map{
      {"Message-Type", "server-list"}, {"Server-List", std::move(entries)}, {"Date", MessageSupport::now()}});
}

std::string MessageHandler::handle(std::string_view body, const std::string& origin, int* httpStatus) {
  // Stays 200 unless answer takes the HTTP 500 fault path.
  int status = 200;
  std::string reply = answerBody(body, origin, status);
  if (httpStatus) *httpStatus = status;
  return reply;
}

std::string MessageHandler::answerBody(std::string_view body, const std::string& origin, int& httpStatus) {
  try {
    std::string failureText;
    auto parsed = SignedRequest::parse(body, &failureText);
    if (!parsed) return failure(failureText);
    const SignedRequest& req = *parsed;
    Log::i(tag, "request " + req.messageType + (req.isSigned ? " (signed)" : ""));

    auto it = routes_.find(req.messageType);
    if (it == routes_.end()) return failure("Unbekannter Nachrichtentyp: " + req.messageType);
    const Route& route = it->second;

    // Checks run in order: key shape, then signature, then recipient. An unsigned request on a
    // route that does not require a signature skips all three.
    if (req.isSigned) {
      if (!req.keysValid) {
        return rejection(RejectionCode::SignatureInvalid,
                         "Die signierte Nachricht trägt keinen gültigen Public-Key (64 Bytes in Base64).");
      }
      if (!req.signatureValid) {
        return rejection(RejectionCode::SignatureInvalid, "Die Signatur der Nachricht ist ungültig.");
      }
      // A signed message without a To field passes. Only a To naming another host is refused.
      if (auto to = req.text("To"); to && !isOwnHost(*to)) {
        return rejection(RejectionCode::WrongRecipient,
                         "Die Nachricht ist an einen anderen Server adressiert.");
      }
    } else if (route.signatureRequired) {
      return rejection(RejectionCode::SignatureMissing, "Diese Nachricht muss signiert sein.");
    }
    return answer(req, route, origin, httpStatus);
  } catch (const std::exception& e) {
    Log::e(tag, std::string("handle; exception: ") + e.what());
    return failure("Die Nachricht konnte nicht verarbeitet werden.");
  } catch (...) {
    Log::e(tag, "handle; unknown exception");
    return failure("Die Nachricht konnte nicht verarbeitet werden.");
  }
}

std::string MessageHandler::answer(const SignedRequest& req, const Route& route, const std::string& origin,
                                   int& httpStatus) {
  MessageOutcome outcome;
  // An empty digest marks a route without replay checks. The transaction tests for that before
  // consulting ReplayGuard.
  const std::string digest = route.replayGuarded ? ReplayGuard::digestOf(req) : std::string();
  auto fault = LotRequestFault::Mode::None;
  // Returning false from this lambda leaves the state as it was; the replay branch relies on that
  // to drop the method's changes. When a lot-request finds a pending fault, take removes it and
  // the lambda returns true so the removal is kept. The method then never runs, so a faulted
  // request changes nothing else and records no digest.
  bool written = state_.transact([&](nlohmann::json& state) {
    // A pending fault answers this lot request in place of the method and is used up by it.
    if (req.messageType == "lot-request" &&
        (fault = LotRequestFault::take(state)) != LotRequestFault::Mode::None)
      return true;
    bool changed = false;
    outcome = route.method(req, state, changed, origin);
    // Example: a voting-list-request has no digest and changed stays false, so the result is
    // false. A method that refuses has no reply, so nothing it changed is kept either.
    if (!outcome.reply || digest.empty()) return changed && outcome.reply.has_value();
    // Checked once the request would be accepted, so that a replay of a request that is no
    // longer acceptable (say, the voting has closed) is refused for that reason.
    if (ReplayGuard::accepted(state, outcome.actedFor, digest)) {
      // Clears the method's reply so that only the replay refusal is answered.
      outcome = MessageOutcome{};
      outcome.refusal = {RejectionCode::RequestReplayed,
                         "Diese signierte Nachricht wurde bereits angenommen und wird nicht noch einmal "
                         "verarbeitet."};
      return false;  // drops what the method changed
    }
    ReplayGuard::remember(state, outcome.actedFor, digest);
    return true;
  });
  if (!written) return failure("Der Zustand des Servers konnte nicht gelesen oder geschrieben werden.");
  // Checked only after the transaction succeeded, so a fault is answered only once its removal
  // from the state went through.
  switch (fault) {
    case LotRequestFault::Mode::NextRefused:
      return rejection(RejectionCode::LotRequestsSuspended,
                       "Die Ausgabe von Zugangsdaten ist gerade unterbrochen. Bitte versuche es in einigen "
                       "Minuten noch einmal.");
    case LotRequestFault::Mode::NextFailure:
      return failure("Der Teilnahmecode konnte wegen einer Störung des Servers nicht eingelöst werden.");
    case LotRequestFault::Mode::NextHttp500:
      Log::w(tag, "lot request answered with HTTP 500 (lot-fault)");
      httpStatus = 500;
      // A plain unsigned body, not YAML, which is what lets the client's HTTP error handling be
      // exercised.
      return "Interner Fehler";
    case LotRequestFault::Mode::None:
      break;
  }
  // Precedence is failure, then refusal, then reply. This order decides the answer if a method
  // ever sets more than one.
  if (!outcome.failure.empty()) return failure(outcome.failure);
  if (outcome.refusal) return rejection(outcome.refusal->first, outcome.refusal->second);
  if (!outcome.reply) return failure("Keine Antwort.");
  // A Date the method set is kept. lotCodeRequest, for example, sends the deposit's own date.
  if (!outcome.reply->contains("Date")) outcome.reply->set("Date", MessageSupport::now());
  return signedReply(*outcome.reply);
}

}  // namespace zelvor::sandbox
