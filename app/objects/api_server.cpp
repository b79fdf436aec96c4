#include "objects/api_server.h"

#include <glib.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "controller/http_controller.h"
#include "controller/main_controller.h"
#include "message_type/event_list_request.h"
#include "message_type/group_list_request.h"
#include "message_type/server_details_request.h"
#include "message_type/server_list_request.h"
#include "objects/group.h"
#include "objects/record_reader.h"
#include "objects/stored_map_reader.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "utils/asset_files.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

std::string ApiServer::name() const {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(serverUrl.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return "";
  }
  const char* host = g_uri_get_host(uri);
  std::string result = host ? host : "";
  g_uri_unref(uri);
  return result;
}

std::optional<PublicKeys> ApiServer::createPublicKeysFromConcat() {
  if (!serverPublicKeys) return std::nullopt;
  auto bytes = crypto::base64Decode(SUtils::trim(*serverPublicKeys));
  if (!bytes || bytes->size() != 64) {
    Log::w(tag, "createPublicKeysFromConcat: the server's keys are not 64 Base64-encoded bytes");
    publicKeyX.reset();
    publicKeyEd.reset();
    return std::nullopt;
  }
  PublicKeys keys = MyEcCrypt::createPublicKeysFromConcat(*bytes);
  publicKeyEd = keys.ed;
  publicKeyX = keys.x;
  Log::d(tag, "createPublicKeysFromConcat: Ed: " + crypto::base64Encode(keys.ed.bytes) +
                  "; X: " + crypto::base64Encode(keys.x.bytes));
  return keys;
}

Value::Map ApiServer::toMap(const std::optional<Utf16Units>& pwd) const {
  Value::Map map;
  map.append(kUrl, Value(serverUrl));
  map.append(kName, Value(name()));
  map.append(kShortCode, Value(shortCode));
  map.append(kCommunity, Value(description));
  map.append(kPublicKeyConcat, serverPublicKeys ? Value(*serverPublicKeys) : Value());
  Value::List list;
  for (const auto& account : *accounts) {
    if (account) list.emplace_back(account->toMap(false, pwd));
  }
  map.append(kAccounts, Value(std::move(list)));
  return map;
}

std::shared_ptr<ApiServer> ApiServer::fromWalletMap(const Value& value, std::string* error) {
  auto setError = [error](std::string text) {
    if (error) *error = std::move(text);
  };
  if (error) error->clear();
  if (value.isNull()) return nullptr;
  if (!value.isMap()) {
    setError("server entry: expected a map, found " + StoredMapReader::kindName(value));
    return nullptr;
  }
  StoredMapReader r(value.asMap());
  auto url = r.text(kUrl);
  auto community = r.text(kCommunity);
  auto keys = r.text(kPublicKeyConcat);
  auto shortCode = r.text(kShortCode);
  const Value::List* accountItems = r.list(kAccounts);
  if (!r.ok()) {
    setError(r.error());
    return nullptr;
  }
  if (!url) {
    setError(std::string(kUrl) + " missing");
    return nullptr;
  }
  if (!keys) {
    setError(std::string(kPublicKeyConcat) + " missing");
    return nullptr;
  }
  auto server = std::make_shared<ApiServer>(*url);
  server->description = community.value_or("");
  server->serverPublicKeys = keys;
  server->shortCode = shortCode.value_or("");
  server->createPublicKeysFromConcat();
  if (accountItems) {
    for (const Value& item : *accountItems) {
      if (!item.isMap()) {
        setError(std::string(kAccounts) + ": expected maps, found " + StoredMapReader::kindName(item));
        return nullptr;
      }
      std::string accountError;
      auto account = Account::fromMap(item.asMap(), &accountError);
      if (!account) {
        setError(accountError);
        return nullptr;
      }
      server->accounts->push_back(std::move(account));
    }
  }
  return server;
}

void ApiServer::loadAccountsFromWallet() {
  auto mc = MainController::to();
  if (!mc || !mc->wallet) return;
  loadAccountsFromWallet(*mc->wallet);
}

void ApiServer::loadAccountsFromWallet(const Wallet& wallet) {
  for (const auto& entry : wallet.servers) {
    if (!entry || entry->serverUrl != serverUrl) continue;
    accounts = entry->accounts;
    if (!wallet.pwdBytes) {
      Log::w(tag, "loadAccountsFromWallet: the profile is locked; user ids stay wrapped");
      return;
    }
    decryptAccountsUserId(*wallet.pwdBytes);
    return;
  }
}

void ApiServer::decryptAccountsUserId(std::span<const uint16_t> pwd) {
  for (const auto& account : *accounts) {
    if (account) account->decryptUserId(pwd);
  }
}

// --- Requests ---

Task<ServerResponse> ApiServer::requestServerDetails(std::shared_ptr<Account> account) {
  Value::Map map = serverDetailsRequest();
  HttpController http;
  ServerResponse response;
  if (!account || !account->isValidAccount()) {
    response = co_await http.serverRequest(std::move(map), nullptr, *this);
  } else {
    response =
        co_await http.serverRequestSigned(*account, std::move(map), *this, "ApiServer, requestServerDetails");
  }
  if (!response.isOk("ApiServer, requestServerInfo")) co_return response;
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
      description = SUtils::mapText(*serverData, "community", "");
      keyManagerUrl = SUtils::mapText(*serverData, "key_manager", "");
      _fillGroupList(body);
    } else {
      response.setErrorMessage(kWrongServer);
    }
  } else {
    const Value* reason = body.find("Rejection-Reason");
    if (reason && !reason->isNull()) {
      response.setErrorMessage(RecordReader::writtenForm(*reason).value_or(reason->toString()));
    } else {
      response.setErrorMessage(kMissingPublicKey);
    }
  }
  co_return response;
}

Task<ServerResponse> ApiServer::sGroupListRequest(std::shared_ptr<Account> account) {
  HttpController http;
  ServerResponse response = co_await http.serverRequest(groupListRequest(), account.get(), *this);
  const bool ok = response.isOk("sGroupListRequest");
  _fillGroupList(ok && response.bodyMap ? *response.bodyMap : Value::Map{});
  co_return response;
}

void ApiServer::_fillGroupList(const Value::Map& map) {
  groups.clear();
  for (auto& group : Group::listFromValue(map.find("Groups"), "_fillGroupList")) {
    groups.push_back(std::make_shared<Group>(std::move(group)));
  }
}

Task<ServerResponse> ApiServer::eventsByGroup(std::shared_ptr<Account> account, std::shared_ptr<Group> group,
                                              std::optional<bool> force, bool includeOpenVotings) {
  if (!group) {
    ServerResponse response;
    response.setErrorMessage("eventsByGroup: no group");
    response.resultData = std::vector<std::shared_ptr<VotingEvent>>{};
    co_return response;
  }
  if (force && !*force) {
    auto cached = eventsByGroupId.find(group->id);
    if (cached != eventsByGroupId.end() && !cached->second.empty()) {
      ServerResponse response;
      response.resultData = cached->second;
      co_return response;
    }
  }
  ServerResponse response = co_await _sEventListRequest(std::move(account), group, includeOpenVotings);
  co_return response;
}

Task<ServerResponse> ApiServer::_sEventListRequest(std::shared_ptr<Account> account,
                                                   std::shared_ptr<Group> group, bool includeOpenVotings) {
  const std::string groupId = group->id;
  HttpController http;
  ServerResponse response =
      co_await http.serverRequest(eventListRequest(groupId, includeOpenVotings), account.get(), *this);
  std::vector<std::shared_ptr<VotingEvent>> events;
  if (response.isOk("_sEventListRequest") && response.bodyMap) {
    events = VotingEvent::listFromValue(response.bodyMap->find("Events"), "_sEventListRequest");
  }
  eventsByGroupId[groupId] = events;
  response.resultData = std::move(events);
  co_return response;
}

std::shared_ptr<Group> ApiServer::getGroupById(std::string_view id) const {
  if (id.empty()) return nullptr;
  for (const auto& group : groups) {
    if (group && group->id == id) return group;
  }
  return nullptr;
}

std::shared_ptr<VotingEvent> ApiServer::getEventById(const Group& group, std::string_view eventId) const {
  auto cached = eventsByGroupId.find(group.id);
  if (cached == eventsByGroupId.end()) return nullptr;
  for (const auto& event : cached->second) {
    if (event && event->id == eventId) {
      Log::d(tag, "getEventById (" + std::string(eventId) + ") => " + event->name);
      return event;
    }
  }
  Log::d(tag, "getEventById (" + std::string(eventId) + ") => null");
  return nullptr;
}

std::string ApiServer::serverListServiceUrl() {
  if (const char* env = std::getenv("ZELVOR_SERVER_LIST_URL"); env && *env) return env;
  const auto text = AssetFiles::readText("server_list.txt");
  if (!text) {
    Log::w(tag, "createServerListFromAssetUrl: no server list file => https://");
    return "https://";
  }
  Log::d(tag, "serverData from asset: " + *text);
  const nlohmann::json data = nlohmann::json::parse(*text, nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    Log::w(tag, "createServerListFromAssetUrl: the server list file is no JSON object => https://");
    return "https://";
  }
  const auto url = data.find("URL");
  if (url == data.end() || !url->is_string()) return "https://";
  return url->get<std::string>();
}

std::vector<std::shared_ptr<ApiServer>> ApiServer::serverListFromReply(const Value::Map& body) {
  std::vector<std::shared_ptr<ApiServer>> servers;
  const Value* list = body.find("Server-List");
  if (!list || list->isNull()) return servers;
  if (!list->isList()) {
    Log::w(tag, "createServerListFromAssetUrl: Server-List is no list => no servers");
    return servers;
  }
  for (const Value& item : list->asList()) {
    RecordReader r(item, "Server-List item");
    r.requireMap();
    const std::string host = r.requiredText("name");
    const std::string shortCode = r.textOf("short_code", "");
    const std::string description = r.textOf("description", "");
    const std::string keyManager = r.text("key_manager", "");
    if (!r.ok() || host.empty()) {
      Log::e(tag,
             "createServerListFromAssetUrl: server record skipped: " + (r.ok() ? "empty name" : r.error()));
      continue;
    }
    auto server = std::make_shared<ApiServer>("https://" + host);
    server->shortCode = shortCode;
    server->description = description;
    server->keyManagerUrl = keyManager;
    server->fromServerList = true;
    servers.push_back(std::move(server));
  }
  return servers;
}

Task<std::vector<std::shared_ptr<ApiServer>>> ApiServer::createServerListFromAssetUrl() {
  const std::string url = serverListServiceUrl();
  ServerResponse response = co_await serverListRequest(url, "createServerListFromAssetUrl");
  std::vector<std::shared_ptr<ApiServer>> servers;
  if (response.isOk("createServerListFromAssetUrl") && response.bodyMap) {
    servers = serverListFromReply(*response.bodyMap);
  }
  co_return servers;
}

}  // namespace zelvor
