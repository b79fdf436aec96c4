// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/voting_event.h"

#include <algorithm>

#include "controller/http_controller.h"
#include "message_type/event_details_request.h"
#include "message_type/voting_list_request.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/credential_rules.h"
#include "objects/naming_rules.h"
#include "objects/record_reader.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {
namespace {

// Reads the record completely before touching `target`, so that a malformed record leaves the
// event as it was.
bool readEvent(const Value& map, VotingEvent& target, bool isNew, std::string& error) {
  RecordReader r(map, "VotingEvent");
  r.requireMap();
  // A new event must carry an id, and requiredText fails the record otherwise; an update keeps the
  // target's id when the record has none.
  std::optional<std::string> id =
      isNew ? std::optional<std::string>(r.requiredText("id")) : r.textOfOpt("id");
  std::string name = r.textOf("name", "");
  std::optional<DateTime> date = r.date("date");
  LotCodeRules lotCodeRules;
  // Rules of the wrong kind or failing LotCodeRules::fromMap fail the record; absent rules give
  // defaults.
  if (const Value* rules = r.map("lot_code_rules")) {
    std::string why;
    if (auto read = LotCodeRules::fromMap(*rules, &why))
      lotCodeRules = std::move(*read);
    else
      r.fail(why);
  }
  ClientData clientData;
  // Unlike the blocks around it, client data that cannot be read only warns and falls back to
  // defaults; it is not read at all once an error is recorded.
  if (r.ok()) {
    const Value* raw = r.raw("client_data");
    std::string why;
    if (auto read = ClientData::fromYaml(raw ? *raw : Value(), &why))
      clientData = std::move(*read);
    else
      Log::w(VotingEvent::tag, "fromMap; error: " + why + " => Setting clientData = ClientData()");
  }
  std::vector<std::shared_ptr<Voting>> openVotings;
  // Malformed open votings are skipped inside listFromValue and never fail the event.
  if (r.ok()) openVotings = Voting::listFromValue(r.raw("open_votings"), "VotingEvent fromMap, open_votings");
  const bool lotCodeDeposited = r.boolean("lot_code_deposited", false);
  VotingCount votingCount;
  if (const Value* counts = r.map("voting_count")) {
    std::string why;
    if (auto read = VotingCount::fromMap(*counts, &why))
      votingCount = *read;
    else
      r.fail(why);
  }
  // Read, checked and not kept.
  r.integer("estimated_turnout", 0);
  // Like estimated_turnout above and the naming and credential rules below, these are only checked
  // for kind or validity; nothing of them reaches target.
  r.textOf("created_by", "");
  r.textOf("modified_by", "");
  r.boolean("administrable", false);
  r.date("created_on");
  r.date("modified_on");
  if (const Value* rules = r.map("naming_rules")) {
    std::string why;
    if (!NamingRules::fromMap(*rules, &why)) r.fail(why);
  }
  if (const Value* rules = r.map("credential_rules")) {
    std::string why;
    if (!CredentialRules::fromMap(*rules, &why)) r.fail(why);
  }
  // Every check is done by now, so any failure, e.g. a bad voting_count, returns before the first
  // assignment and leaves the name and all other fields as they were.
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  if (id) target.id = std::move(*id);
  target.name = std::move(name);
  // Assigned even when absent, so a record without "date" clears the date the constructor set.
  target.date = date;
  target.lotCodeRules = std::move(lotCodeRules);
  target.clientData = std::move(clientData);
  // Open votings are appended after those target already holds.
  for (auto& voting : openVotings) target.votings.push_back(std::move(voting));
  target.lotCodeDeposited = lotCodeDeposited;
  target.votingCount = votingCount;
  return true;
}

}  // namespace

// The date is the construction time until a record's "date" replaces or clears it.
VotingEvent::VotingEvent(std::string eventId) : id(std::move(eventId)), date(DateTime::now()) {}

std::shared_ptr<VotingEvent> VotingEvent::fromMap(const Value& map, std::shared_ptr<VotingEvent> event,
                                                  std::string* error) {
  const bool isNew = !event;
  // An update fills the caller's object in place; on failure nullptr comes back, but the caller's
  // own pointer still holds the unchanged event.
  auto target = isNew ? std::make_shared<VotingEvent>() : std::move(event);
  std::string why;
  if (!readEvent(map, *target, isNew, why)) {
    if (error)
      *error = why;
    else
      Log::e(tag, "fromMap; error: " + why);
    return nullptr;
  }
  return target;
}

std::vector<std::shared_ptr<VotingEvent>> VotingEvent::listFromValue(const Value* list,
                                                                     std::string_view loc) {
  std::vector<std::shared_ptr<VotingEvent>> events;
  if (!list || list->isNull()) return events;
  if (!list->isList()) {
    Log::w(tag, std::string(loc) + "; the events are not a list => no events");
    return events;
  }
  events.reserve(list->asList().size());
  // index counts skipped items too, so the logged number is the item's position in the received
  // list.
  size_t index = 0;
  for (const Value& item : list->asList()) {
    std::string why;
    if (auto event = fromMap(item, nullptr, &why))
      events.push_back(std::move(event));
    else
      Log::e(tag, std::string(loc) + " -> VotingEvent fromMap -> error in item " + std::to_string(index) +
                      ": " + why + " => skipped");
    ++index;
  }
  return events;
}

std::optional<std::string> VotingEvent::applyEventDetailsReply(const Value::Map& body) {
  const Value* data = body.find("Event-Data");
  if (!data || data->isNull()) {
    Log::e(tag, "sEventDetailsRequest -> Missing Key 'Event-Data'");
    return std::string("Missing Key 'Event-Data' in serverResponse.bodyMap");
  }
  // Read everything first: a reply that cannot be used leaves the event as it was.
  VotingEvent filled = *this;
  std::string why;
  // isNew is false, so Event-Data need not carry an id and the event keeps its own.
  if (!readEvent(*data, filled, false, why)) {
    Log::e(tag, "sEventDetailsRequest -> malformed 'Event-Data': " + why);
    return std::string("Malformed 'Event-Data' in serverResponse.bodyMap");
  }
  if (const Value* participants = body.find("Participants"); participants && participants->isMap()) {
    // Read and not used.
    SUtils::mapInt(*participants, "lots_created");
    SUtils::mapInt(*participants, "lots_redeemed");
    SUtils::mapInt(*participants, "keys_submitted");
  }
  // The reply's Votings replace both the old list and the open votings readEvent appended; without
  // the key the list ends up empty.
  filled.votings = Voting::listFromValue(body.find("Votings"), "sEventDetailsRequest");
  // The statuses are added on top of the counts read from voting_count: a count of 2 open plus two
  // open votings in the list gives 4.
  for (const auto& voting : filled.votings) filled.votingCount.countStatus(voting->status);
  *this = std::move(filled);
  // Sorting comes after the assignment, so it follows the client data just read from the reply.
  _sortVotingList();
  return std::nullopt;
}

void VotingEvent::applyVotingListReply(const Value::Map& body) {
  // Cleared first, so a reply without Votings leaves the event with none.
  votings.clear();
  const Value* list = body.find("Votings");
  if (!list || list->isNull()) return;
  votings = Voting::listFromValue(list, "sVotingListRequest");
  Log::d(tag, "sVotingListRequest; votings: " + std::to_string(votings.size()));
}

Task<ServerResponse> VotingEvent::sEventDetailsRequest(std::shared_ptr<ApiServer> server,
                                                       std::shared_ptr<Account> account,
                                                       std::shared_ptr<HttpClient> client) {
  // self holds a reference across the co_await, since the reply is applied to this object after
  // the request completes.
  auto self = shared_from_this();  // filled from the reply
  HttpController http(std::move(client));
  Task<ServerResponse> request = http.serverRequest(eventDetailsRequest(id), account.get(), *server);
  ServerResponse response = co_await std::move(request);
  if (!response.isOk("sEventDetailsRequest")) co_return response;
  // A response without a body map is handled as an empty map, which fails with the Missing Key
  // message; the response is returned in both cases, with the error text set on failure.
  if (auto failure = applyEventDetailsReply(response.bodyMap.value_or(Value::Map{}))) {
    response.setErrorMessage(*failure);
  }
  co_return response;
}

Task<ServerResponse> VotingEvent::sVotingListRequest(std::shared_ptr<ApiServer> server,
                                                     std::shared_ptr<Account> account,
                                                     std::shared_ptr<HttpClient> client) {
  auto self = shared_from_this();  // filled from the reply
  // Cleared before the request, so while it runs and after any failure the event has no votings.
  votings.clear();
  HttpController http(std::move(client));
  Task<ServerResponse> request = http.serverRequest(votingListRequest(id), account.get(), *server);
  ServerResponse response = co_await std::move(request);
  // A failed response or one without a body leaves the list empty.
  if (response.isOk("sVotingListRequest") && response.bodyMap) applyVotingListReply(*response.bodyMap);
  co_return response;
}

void VotingEvent::_sortVotingList() {
  if (votings.empty()) return;
  // A copy, because clientData.votingSortOrder is rewritten at the end.
  const std::vector<std::string> order = clientData.votingSortOrder;
  for (size_t i = 0; i < order.size(); ++i) {
    // Each id in the order moves its voting to place i; ids with no voting are skipped. For
    // [A,B,C] and order [C,A], step 0 gives [C,A,B] and step 1 leaves it.
    auto it = std::find_if(votings.begin(), votings.end(), [&](const auto& v) { return v->id == order[i]; });
    if (it == votings.end()) continue;
    const size_t from = static_cast<size_t>(it - votings.begin());
    auto voting = std::move(*it);
    votings.erase(it);
    // A sort order longer than the list must not insert past its end.
    const size_t to = std::min(from < i ? i - 1 : i, votings.size());
    votings.insert(votings.begin() + static_cast<std::ptrdiff_t>(to), std::move(voting));
  }
  // The stored order is rebuilt from the result, dropping ids with no voting and adding unlisted
  // votings in their place.
  updateClientDataVotingOrder();
}

void VotingEvent::updateClientDataVotingOrder() {
  clientData.votingSortOrder.clear();
  clientData.votingSortOrder.reserve(votings.size());
  for (const auto& voting : votings) clientData.votingSortOrder.push_back(voting->id);
}

}  // namespace zelvor
