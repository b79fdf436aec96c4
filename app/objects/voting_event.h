// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An event of a voting server with its rules, client data, votings and voting counts. Its
// requests fill the event and keep their own owner of it, so it is owned by shared_ptr.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/task.h"
#include "objects/client_data.h"
#include "objects/lot_code_rules.h"
#include "objects/server_response.h"
#include "objects/voting.h"
#include "objects/voting_count.h"
#include "platform/http_client.h"
#include "utils/date_time.h"
#include "utils/value/value.h"

namespace zelvor {

class Account;
class ApiServer;

struct VotingEvent : std::enable_shared_from_this<VotingEvent> {
  static constexpr const char* tag = "VotingEvent";

  std::string id;
  std::string name;
  std::optional<DateTime> date;
  LotCodeRules lotCodeRules;
  ClientData clientData;
  std::vector<std::shared_ptr<Voting>> votings;
  bool lotCodeDeposited = false;
  VotingCount votingCount;

  VotingEvent() = default;
  // An event known by its identifier alone; it holds the time of its creation until filled.
  explicit VotingEvent(std::string eventId);

  // Reads an event record into `event` (a new event when nullptr) and returns it. A new event's
  // `id` must be present and a text; when filling, a record without `id` keeps the event's
  // identifier. `open_votings` are appended to `votings`. Client data that cannot be read gives
  // empty client data and a warning. Any other wrong kind (including `naming_rules` and
  // `credential_rules`, which are checked and not kept) makes the record malformed: nullptr,
  // the event left as it was, and the failure in *error (logged when error is nullptr).
  static std::shared_ptr<VotingEvent> fromMap(const Value& map, std::shared_ptr<VotingEvent> event = nullptr,
                                              std::string* error = nullptr);

  // Every item of an `Events` list, in order; a malformed item is skipped with an error line
  // naming `loc`. A value that is no list gives an empty list and a warning; nullptr (no such
  // key) gives an empty list silently.
  static std::vector<std::shared_ptr<VotingEvent>> listFromValue(const Value* list, std::string_view loc);

  // The reply half of the event details request, for a reply that passed isOk: fills the
  // event from `Event-Data`, replaces `votings` by the reply's `Votings` and adds each listed
  // voting's status on top of the record's `voting_count`, then sorts. Returns the response's
  // error message when the reply cannot be used ("Missing Key 'Event-Data' in
  // serverResponse.bodyMap", or a malformed `Event-Data`); the event is then left as it was.
  std::optional<std::string> applyEventDetailsReply(const Value::Map& body);

  // The reply half of the voting list request, for a reply that passed isOk: `votings`
  // becomes the reply's `Votings`, in order, not sorted (empty when it has none).
  void applyVotingListReply(const Value::Map& body);

  // Asks for the event's data, participation figures and votings (unsigned; From names the
  // account when given) and fills the event with applyEventDetailsReply. client: nullptr for
  // HttpClient::create().
  Task<ServerResponse> sEventDetailsRequest(std::shared_ptr<ApiServer> server,
                                            std::shared_ptr<Account> account = nullptr,
                                            std::shared_ptr<HttpClient> client = nullptr);
  // Empties `votings`, then asks for the event's votings and fills them with
  // applyVotingListReply (not sorted).
  Task<ServerResponse> sVotingListRequest(std::shared_ptr<ApiServer> server,
                                          std::shared_ptr<Account> account = nullptr,
                                          std::shared_ptr<HttpClient> client = nullptr);

  // Orders `votings` by `clientData.votingSortOrder`, then records the resulting order there.
  void _sortVotingList();
  // `clientData.votingSortOrder` := the identifiers of `votings` in their order.
  void updateClientDataVotingOrder();
};

}  // namespace zelvor
