// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox_records.h"

#include "lot_codes.h"
#include "utils/s_utils.h"
#include "voting_counter.h"

namespace zelvor::sandbox {

// Trims the id, strips one pair of single quotes only when both ends carry one, trims again, then
// drops one leading "#". For example "  '#ab12' " becomes "'#ab12'", then "#ab12", then "ab12". A
// lone "'" is kept because of the size check. Quotes are handled before "#", so "#'x'" comes back
// as "'x'".
std::string SandboxRecords::normaliseEventId(std::string_view id) {
  std::string s = SUtils::trim(id);
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') s = SUtils::trim(s.substr(1, s.size() - 2));
  if (!s.empty() && s.front() == '#') s.erase(0, 1);
  return s;
}

// Linear scan that returns the first event whose "id" equals the normalised id. The pointer points
// into state and is valid only while state's "events" array is not changed.
const nlohmann::json* SandboxRecords::findEvent(const nlohmann::json& state, std::string_view id) {
  if (!state.contains("events")) return nullptr;
  std::string wanted = normaliseEventId(id);
  for (const auto& e : state["events"]) {
    if (e.value("id", "") == wanted) return &e;
  }
  return nullptr;
}

// Delegates to the const overload and casts the result back. This is sound because the caller
// passed a non-const document.
nlohmann::json* SandboxRecords::findEvent(nlohmann::json& state, std::string_view id) {
  return const_cast<nlohmann::json*>(findEvent(static_cast<const nlohmann::json&>(state), id));
}

// Only the event id is normalised; votingId is compared as given. When the normalised event id is
// empty, the first voting with that id in any event matches.
const nlohmann::json* SandboxRecords::findVoting(const nlohmann::json& state, std::string_view eventId,
                                                 std::string_view votingId) {
  if (!state.contains("votings")) return nullptr;
  std::string ev = normaliseEventId(eventId);
  for (const auto& v : state["votings"]) {
    if (v.value("id", "") == votingId && (ev.empty() || v.value("event_id", "") == ev)) return &v;
  }
  return nullptr;
}

// Ignores events entirely and returns the first voting with this id across the whole document.
nlohmann::json* SandboxRecords::findVoting(nlohmann::json& state, std::string_view votingId) {
  if (!state.contains("votings")) return nullptr;
  for (auto& v : state["votings"]) {
    if (v.value("id", "") == votingId) return &v;
  }
  return nullptr;
}

// Group ids are only trimmed; unlike event ids, quotes and a leading "#" are kept.
const nlohmann::json* SandboxRecords::findGroup(const nlohmann::json& state, std::string_view id) {
  if (!state.contains("groups")) return nullptr;
  std::string wanted = SUtils::trim(id);
  for (const auto& g : state["groups"]) {
    if (g.value("id", "") == wanted) return &g;
  }
  return nullptr;
}

// Recursive conversion. Integers of both signednesses are read through int64_t. Null and any other
// JSON type become an empty Value.
Value SandboxRecords::toValue(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return Value(static_cast<long long>(j.get<int64_t>()));
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Value::List list;
      for (const auto& item : j) list.push_back(toValue(item));
      return Value(std::move(list));
    }
    case nlohmann::json::value_t::object: {
      Value::Map map;
      for (const auto& [k, v] : j.items()) map.set(k, toValue(v));
      return Value(std::move(map));
    }
    default:
      return Value();
  }
}

// Every group is reported with administrable false, whatever the stored group holds; missing id or
// name become "".
Value::List SandboxRecords::groups(const nlohmann::json& state) {
  Value::List list;
  if (!state.contains("groups")) return list;
  for (const auto& g : state["groups"]) {
    list.push_back(Value(
        Value::Map{{"id", g.value("id", "")}, {"name", g.value("name", "")}, {"administrable", false}}));
  }
  return list;
}

// A missing or non-object lot_code_rules, or a rule that is not a string, falls back to an empty
// pattern and a "-" separator. The event's own id is passed to LotCodes::digest together with the
// kept form.
std::string SandboxRecords::lotDigest(const nlohmann::json& event, std::string_view code) {
  const auto rules = event.value("lot_code_rules", nlohmann::json::object());
  const auto text = [&rules](const char* key, const char* fallback) {
    return rules.is_object() && rules.contains(key) && rules[key].is_string() ? rules[key].get<std::string>()
                                                                              : std::string(fallback);
  };
  return LotCodes::digest(event.value("id", ""),
                          LotCodes::keptForm(code, text("pattern", ""), text("group_separator", "-")));
}

// An empty participant never has a waiting deposit. eventId is compared exactly, without
// normalisation.
bool SandboxRecords::depositWaiting(const nlohmann::json& state, std::string_view eventId,
                                    std::string_view participantId) {
  if (participantId.empty() || !state.contains("deposits")) return false;
  for (const auto& d : state["deposits"]) {
    if (d.value("event_id", "") != eventId || d.value("participant_id", "") != participantId) continue;
    // A deposit counts as waiting unless its lot exists in lot_codes and has keys_submitted true.
    // A digest with no lot entry therefore still counts as waiting.
    const std::string digest = d.value("lot_digest", "");
    if (state.contains("lot_codes") && state["lot_codes"].contains(digest) &&
        state["lot_codes"][digest].value("keys_submitted", false)) {
      continue;
    }
    return true;
  }
  return false;
}

// Missing scalar fields become "" so the record always carries the same six base keys.
Value::Map SandboxRecords::voting(const nlohmann::json& v, bool inList) {
  Value::Map m;
  m.set("id", v.value("id", ""));
  m.set("title", v.value("title", ""));
  m.set("name", v.value("name", ""));
  m.set("status", v.value("status", ""));
  m.set("type", v.value("type", ""));
  m.set("client_data", v.value("client_data", ""));
  // Options are left out only when building a list entry for a voting flagged
  // options_in_details_only; a details request always includes them.
  if (!inList || !v.value("options_in_details_only", false)) {
    Value::List options;
    for (const auto& o : v["options"]) {
      options.push_back(Value(Value::Map{{"id", o.value("id", "")},
                                         {"name", o.value("name", "")},
                                         {"client_data", o.value("client_data", "")}}));
    }
    m.set("options", std::move(options));
  }
  // The result is passed to VotingCounter only when it is an object; any other stored value leaves
  // voting_result absent.
  if (v.contains("result") && v["result"].is_object())
    m.set("voting_result", VotingCounter::resultRecord(v["result"]));
  if (v.contains("comment_rules") && v["comment_rules"].is_object())
    m.set("comment_rules", toValue(v["comment_rules"]));
  // Period and creation fields are copied only when present, so an absent one is left out of the
  // map rather than sent as "".
  if (v.contains("period_start")) m.set("period_start", v.value("period_start", ""));
  if (v.contains("period_end")) m.set("period_end", v.value("period_end", ""));
  if (v.contains("created_on")) m.set("created_on", v.value("created_on", ""));
  return m;
}

// An empty status or "all" disables the status filter; any other value must equal the voting's
// status exactly.
Value::List SandboxRecords::votingsOfEvent(const nlohmann::json& state, std::string_view eventId,
                                           std::string_view status) {
  Value::List list;
  if (!state.contains("votings")) return list;
  for (const auto& v : state["votings"]) {
    if (v.value("event_id", "") != eventId) continue;
    if (!status.empty() && status != "all" && v.value("status", "") != status) continue;
    list.push_back(Value(voting(v, true)));
  }
  return list;
}

// The three counts are independent. Each lot of the event adds to lots_created, a lot with a
// participant_id key (of any value) adds to lots_redeemed, and keys_submitted true adds to
// keys_submitted. A lot may therefore add to keys_submitted without adding to lots_redeemed.
Value::Map SandboxRecords::participantsCounts(const nlohmann::json& state, std::string_view eventId) {
  int created = 0, redeemed = 0, submitted = 0;
  if (state.contains("lot_codes")) {
    for (const auto& [digest, lot] : state["lot_codes"].items()) {
      if (lot.value("event_id", "") != eventId) continue;
      ++created;
      if (lot.contains("participant_id")) ++redeemed;
      if (lot.value("keys_submitted", false)) ++submitted;
    }
  }
  return Value::Map{{"lots_created", created}, {"lots_redeemed", redeemed}, {"keys_submitted", submitted}};
}

// Builds the client's event record. Open votings and the per-status voting counts are added only
// when requested, and administrable is always false.
Value::Map SandboxRecords::event(const nlohmann::json& state, const nlohmann::json& e,
                                 bool includeOpenVotings, bool includeVotingCount,
                                 const std::string& participantId) {
  const std::string id = e.value("id", "");
  Value::Map m;
  m.set("id", id);
  m.set("name", e.value("name", ""));
  m.set("date", e.value("date", ""));
  m.set("lot_code_rules", toValue(e.value("lot_code_rules", nlohmann::json::object())));
  m.set("client_data", e.value("client_data", ""));
  m.set("estimated_turnout", e.value("estimated_turnout", 0));
  m.set("created_by", e.value("created_by", ""));
  m.set("administrable", false);
  if (includeOpenVotings) m.set("open_votings", votingsOfEvent(state, id, "open"));
  // Always set. With an empty participantId the value is false.
  m.set("lot_code_deposited", depositWaiting(state, id, participantId));
  if (includeVotingCount) {
    int idle = 0, open = 0, closed = 0, finished = 0;
    // Statuses other than the four named ones are not counted anywhere.
    for (const auto& v : state["votings"]) {
      if (v.value("event_id", "") != id) continue;
      std::string s = v.value("status", "");
      if (s == "idle") ++idle;
      if (s == "open") ++open;
      if (s == "closed") ++closed;
      if (s == "finished") ++finished;
    }
    m.set("voting_count",
          Value::Map{{"idle", idle}, {"open", open}, {"closed", closed}, {"finished", finished}});
  }
  return m;
}

}  // namespace zelvor::sandbox
