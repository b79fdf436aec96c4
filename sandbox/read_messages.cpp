// SPDX-License-Identifier: GPL-3.0-or-later
#include "read_messages.h"

#include "message_support.h"
#include "sandbox_records.h"

namespace zelvor::sandbox {

// keys_ is only a reference, so the SandboxKeys passed in must outlive this object. The server
// description is moved in and kept as a value.
ReadMessages::ReadMessages(const SandboxKeys& keys, ListedServer server)
    : keys_(keys), server_(std::move(server)) {}

// The request is ignored, so any sender gets these details. The name and key-manager address are
// both built from origin, the address the request arrived at.
MessageOutcome ReadMessages::serverDetails(const SignedRequest&, nlohmann::json& state,
                                           const std::string& origin) const {
  // Community and description fall back to empty strings when the stored server record has no such
  // keys.
  const auto& server = state["server"];
  // A server without a key service names none: an empty key_manager.
  Value::Map data{{"name", MessageSupport::nameOf(server_.url(origin))},
                  {"community", server.value("community", "")},
                  {"description", server.value("description", "")},
                  {"key_manager", server_.keyManagerUrl(origin)}};
  MessageOutcome out;
  // The reply combines the server's public keys with the same group list that groupList sends.
  out.reply = Value::Map{{"Message-Type", "server-details"},
                         {"Public-Key", keys_.serverPublicKeys()},
                         {"Server-Data", data},
                         {"Groups", SandboxRecords::groups(state)}};
  return out;
}

MessageOutcome ReadMessages::groupList(const SignedRequest&, nlohmann::json& state) const {
  MessageOutcome out;
  out.reply = Value::Map{{"Message-Type", "group-list"}, {"Groups", SandboxRecords::groups(state)}};
  return out;
}

MessageOutcome ReadMessages::eventList(const SignedRequest& req, nlohmann::json& state) const {
  MessageOutcome out;
  auto groupId = req.text("Group-Id");
  // A missing or empty Group-Id produces a failure notice. A well-formed id that names no group
  // produces a NotFound refusal (code 106).
  if (!groupId || groupId->empty()) {
    out.failure = "Pflichtfeld fehlt: Group-Id";
    return out;
  }
  if (!SandboxRecords::findGroup(state, *groupId)) {
    out.refusal = {RejectionCode::NotFound, "Die Gruppe '" + *groupId + "' gibt es auf diesem Server nicht."};
    return out;
  }
  // Events keep their stored order and are filtered by group_id. An event without group_id reads
  // as "", so it never matches the non-empty id checked above. Here SandboxRecords::event gets
  // true as its fourth argument, where eventDetails passes false.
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

// eventDetails and votingList share this lookup. The caller returns out unchanged whenever the
// result is nullptr, because failure or refusal is already set in it.
const nlohmann::json* ReadMessages::requestedEvent(const SignedRequest& req, const nlohmann::json& state,
                                                   MessageOutcome& out) {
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

MessageOutcome ReadMessages::eventDetails(const SignedRequest& req, nlohmann::json& state) const {
  MessageOutcome out;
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

MessageOutcome ReadMessages::votingList(const SignedRequest& req, nlohmann::json& state) const {
  MessageOutcome out;
  const auto* e = requestedEvent(req, state, out);
  if (!e) return out;
  // Voting-Status defaults to "all". Any other string is handed to votingsOfEvent unchecked.
  std::string status = req.text("Voting-Status").value_or("all");
  out.reply = Value::Map{{"Message-Type", "voting-list"},
                         {"Event-Id", e->value("id", "")},
                         {"Votings", SandboxRecords::votingsOfEvent(state, e->value("id", ""), status)}};
  return out;
}

MessageOutcome ReadMessages::votingDetails(const SignedRequest& req, nlohmann::json& state) const {
  MessageOutcome out;
  // The registration check runs first, so an unregistered sender gets that refusal even when the
  // ids are missing. The assignment inside the condition keeps the refusal in out.
  if ((out.refusal = MessageSupport::requireRegistered(req, state))) return out;
  auto eventId = req.text("Event-Id");
  auto votingId = req.text("Voting-Id");
  // Only absent ids count as a failure here. An empty id goes on to the lookup.
  if (!eventId || !votingId) {
    out.failure = "Pflichtfeld fehlt: Event-Id oder Voting-Id";
    return out;
  }
  // The voting is looked up inside the named event. The right voting id under a different event
  // therefore ends as NotFound.
  const auto* v = SandboxRecords::findVoting(state, *eventId, *votingId);
  if (!v) {
    out.refusal = {RejectionCode::NotFound,
                   "Die Abstimmung '" + *votingId + "' gibt es in dieser Veranstaltung nicht."};
    return out;
  }
  out.reply =
      Value::Map{{"Message-Type", "voting-details"}, {"Voting-Data", SandboxRecords::voting(*v, false)}};
  return out;
}

}  // namespace zelvor::sandbox
