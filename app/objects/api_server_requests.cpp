// SPDX-License-Identifier: GPL-3.0-or-later
// The server's requests: its details, its groups and the events of a group. Each keeps its own
// owner of the server object while it waits, and fills that object from the reply.
#include "controller/http_controller.h"
#include "message_type/event_list_request.h"
#include "message_type/group_list_request.h"
#include "message_type/server_details_request.h"
#include "objects/api_server.h"
#include "objects/group.h"
#include "objects/record_reader.h"
#include "objects/voting_event.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

Task<ServerResponse> ApiServer::requestServerDetails(std::shared_ptr<Account> account,
                                                     std::shared_ptr<HttpClient> client) {
  // Holding self keeps the server alive until the reply has been applied to it.
  auto self = shared_from_this();  // filled from the reply
  Value::Map map = serverDetailsRequest();
  HttpController http(std::move(client));
  // The request is signed only by an account that isValidAccount accepts. A null or invalid
  // account sends the request unsigned.
  Task<ServerResponse> request =
      !account || !account->isValidAccount()
          ? http.serverRequest(std::move(map), nullptr, *self)
          : http.serverRequestSigned(*account, std::move(map), *self, "ApiServer, requestServerDetails");
  ServerResponse response = co_await std::move(request);
  if (!response.isOk("ApiServer, requestServerInfo")) co_return response;
  // The body is copied, so an absent bodyMap reads as an empty map and falls through to the
  // kMissingPublicKey branch.
  const Value::Map body = response.bodyMap.value_or(Value::Map{});
  const Value* publicKey = body.find("Public-Key");
  if (publicKey && !publicKey->isNull()) {
    const Value* serverData = body.find("Server-Data");
    if (serverData && serverData->isMap()) {
      const std::string concat = RecordReader::writtenForm(*publicKey).value_or("");
      Log::d(tag, "pubKeyConcat: " + concat);
      // New keys replace the held ones only when both can be made from them.
      const auto oldConcat = serverPublicKeys;
      const auto oldX = publicKeyX;
      const auto oldEd = publicKeyEd;
      serverPublicKeys = SUtils::trim(concat);
      if (!createPublicKeysFromConcat()) {
        serverPublicKeys = oldConcat;
        publicKeyX = oldX;
        publicKeyEd = oldEd;
        response.setErrorMessage(kCannotCreateKeys);
        co_return response;
      }
      // Description, key manager and groups are taken from the reply only after the keys have been
      // accepted. A key failure leaves them as they were.
      description = SUtils::mapText(*serverData, "community", "");
      keyManagerUrl = SUtils::mapText(*serverData, "key_manager", "");
      _fillGroupList(body);
    } else {
      // A reply that has a Public-Key but no Server-Data map changes nothing on the server object.
      response.setErrorMessage(kWrongServer);
    }
  } else {
    const Value* reason = body.find("Rejection-Reason");
    if (reason && !reason->isNull()) {
      // The server's rejection reason is used as written. Its generic text form is the fallback
      // when it has no written form.
      response.setErrorMessage(RecordReader::writtenForm(*reason).value_or(reason->toString()));
    } else {
      response.setErrorMessage(kMissingPublicKey);
    }
  }
  co_return response;
}

Task<ServerResponse> ApiServer::sGroupListRequest(std::shared_ptr<Account> account,
                                                  std::shared_ptr<HttpClient> client) {
  auto self = shared_from_this();  // filled from the reply
  HttpController http(std::move(client));
  Task<ServerResponse> request = http.serverRequest(groupListRequest(), account.get(), *self);
  ServerResponse response = co_await std::move(request);
  const bool ok = response.isOk("sGroupListRequest");
  // A failed request passes an empty map, so groups end up empty rather than keeping the earlier
  // list.
  _fillGroupList(ok && response.bodyMap ? *response.bodyMap : Value::Map{});
  co_return response;
}

Task<ServerResponse> ApiServer::eventsByGroup(std::shared_ptr<Account> account, std::shared_ptr<Group> group,
                                              std::optional<bool> force, bool includeOpenVotings,
                                              std::shared_ptr<HttpClient> client) {
  auto self = shared_from_this();  // filled from the reply
  if (!group) {
    ServerResponse response;
    response.setErrorMessage("eventsByGroup: no group");
    // An empty vector is still placed in resultData, so callers can read the same type on every
    // path.
    response.resultData = std::vector<std::shared_ptr<VotingEvent>>{};
    co_return response;
  }
  // The cache is used only when force is explicitly false. nullopt or true always fetch. An empty
  // cached list is also fetched again.
  if (force && !*force) {
    auto cached = eventsByGroupId.find(group->id);
    if (cached != eventsByGroupId.end() && !cached->second.empty()) {
      ServerResponse response;
      response.resultData = cached->second;
      co_return response;
    }
  }
  Task<ServerResponse> request =
      self->_sEventListRequest(std::move(account), group, includeOpenVotings, std::move(client));
  ServerResponse response = co_await std::move(request);
  co_return response;
}

Task<ServerResponse> ApiServer::_sEventListRequest(std::shared_ptr<Account> account,
                                                   std::shared_ptr<Group> group, bool includeOpenVotings,
                                                   std::shared_ptr<HttpClient> client) {
  auto self = shared_from_this();  // filled from the reply
  // The id is copied before the await. The caller must pass a non-null group, which eventsByGroup
  // checks.
  const std::string groupId = group->id;
  HttpController http(std::move(client));
  Task<ServerResponse> request =
      http.serverRequest(eventListRequest(groupId, includeOpenVotings), account.get(), *self);
  ServerResponse response = co_await std::move(request);
  std::vector<std::shared_ptr<VotingEvent>> events;
  if (response.isOk("_sEventListRequest") && response.bodyMap) {
    events = VotingEvent::listFromValue(response.bodyMap->find("Events"), "_sEventListRequest");
  }
  // The cache is replaced even when the request fails, so a failed fetch leaves an empty list for
  // the group.
  eventsByGroupId[groupId] = events;
  response.resultData = std::move(events);
  co_return response;
}

}  // namespace zelvor
