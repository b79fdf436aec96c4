// SPDX-License-Identifier: GPL-3.0-or-later
#include "ballot_messages.h"

#include "message_support.h"
#include "sandbox_records.h"
#include "voting_counter.h"

namespace zelvor::sandbox {

MessageOutcome BallotMessages::ballot(const SignedRequest& req, nlohmann::json& state, bool& changed) {
  MessageOutcome out;
  // requireRegistered yields a refusal for a sender who may not act. The assignment inside the
  // condition both sets out.refusal and returns early; an empty result lets the checks below run.
  if ((out.refusal = MessageSupport::requireRegistered(req, state))) return out;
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
  // Entitlement comes from the participant record: its event_id must equal the event's id, so a
  // participant registered for another event is refused here.
  if (participant.value("event_id", "") != e->value("id", "")) {
    out.refusal = {RejectionCode::NotEntitled, "Du bist für diese Veranstaltung nicht stimmberechtigt."};
    return out;
  }
  // Only "open" accepts ballots. Any other status, including a missing one (read as ""), is
  // refused, and the reason quotes it.
  if (v->value("status", "") != "open") {
    out.refusal = {RejectionCode::VotingNotOpen,
                   "Die Abstimmung ist nicht geöffnet (Status: " + v->value("status", "") + ")."};
    return out;
  }
  // check yields a failure text, a refusal (votes against the voting's rules) or the ballot to
  // store. The failure is tested before the refusal.
  auto checked = VotingCounter::check(*v, req.map.find("Votes"), req.map.find("Comment"));
  if (!checked.failure.empty()) {
    out.failure = checked.failure;
    return out;
  }
  if (checked.refusal) {
    out.refusal = {checked.refusal->code, checked.refusal->reason};
    return out;
  }
  // The date comes from the server's clock when the ballot is stored, not from the request.
  checked.ballot["date"] = MessageSupport::now();
  // A later ballot of the same participant replaces the earlier one.
  state["ballots"][*votingId][req.fromId] = checked.ballot;
  // changed tells the caller that the state was altered; actedFor names the participant the ballot
  // was stored for.
  changed = true;
  out.actedFor = req.fromId;
  out.reply = Value::Map{
      {"Message-Type", "ballot-receipt"}, {"Event-Id", e->value("id", "")}, {"Voting-Id", *votingId}};
  return out;
}

}  // namespace zelvor::sandbox
