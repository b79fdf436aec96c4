// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A voting server as the client sees it: its URL and keys, what it said about itself, the
// current profile's accounts on it, and its groups and event lists as last fetched. The record
// and the server entry of a stored profile live in api_server.cpp, the requests in
// api_server_requests.cpp; the list of servers on offer comes from ServerListService. The
// requests keep their own owner of the server object, so it is owned by shared_ptr.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.h"
#include "objects/account.h"
#include "objects/server_response.h"
#include "platform/http_client.h"
#include "utils/crypt/key_pair.h"
#include "utils/crypt/utf16_units.h"
#include "utils/value/value.h"

namespace zelvor {

class Group;
class VotingEvent;
class Wallet;

class ApiServer : public std::enable_shared_from_this<ApiServer> {
 public:
  static constexpr const char* tag = "ApiServer";
  using AccountList = std::vector<std::shared_ptr<Account>>;

  // Stored keys of a server entry.
  static constexpr const char* kUrl = "URL";
  static constexpr const char* kName = "NAME";
  static constexpr const char* kShortCode = "SHORT_CODE";
  static constexpr const char* kCommunity = "COMMUNITY";
  static constexpr const char* kPublicKeyConcat = "PUBLIC_KEY_CONCAT_B64";
  static constexpr const char* kAccounts = "ACCOUNTS";

  explicit ApiServer(std::string url) : serverUrl(std::move(url)) {}

  std::string serverUrl;
  std::string description;
  std::optional<std::string> serverPublicKeys;  // Base64: Ed25519 key then X25519 key
  std::string shortCode;
  std::string keyManagerUrl;
  // Shared with the profile's entry for this server (loadAccountsFromWallet), so an account
  // added through either is seen by both.
  std::shared_ptr<AccountList> accounts = std::make_shared<AccountList>();
  bool fromServerList = false;
  bool keysChecked = false;
  std::map<std::string, std::vector<std::shared_ptr<VotingEvent>>> eventsByGroupId;
  std::vector<std::shared_ptr<Group>> groups;
  std::optional<PublicKey> publicKeyX;
  std::optional<PublicKey> publicKeyEd;

  // Host of serverUrl ("" when the URL has none).
  std::string name() const;
  // Whether two server URLs name the same server: scheme and host compare in lower case and a
  // trailing "/" does not count. URLs are kept as received; only comparisons use this.
  static bool sameUrl(std::string_view a, std::string_view b);
  // A key service must verify the participant's identity first.
  bool registrationRequired() const { return !keyManagerUrl.empty(); }

  // Makes publicKeyEd (bytes 0-31) and publicKeyX (bytes 32-63) from serverPublicKeys. Nothing
  // happens when serverPublicKeys is absent. A text that is no Base64 of exactly 64 bytes
  // gives absent and clears both keys, so no stale key outlives the text it came from.
  std::optional<PublicKeys> createPublicKeysFromConcat();

  // The stored server entry: URL, NAME, SHORT_CODE, COMMUNITY, PUBLIC_KEY_CONCAT_B64, ACCOUNTS
  // (each account's server form; pwd wraps user ids not yet wrapped).
  Value::Map toMap(const std::optional<Utf16Units>& pwd) const;
  // Reads a stored server entry. nullptr with *error empty for an absent value; nullptr with
  // *error set for a value of the wrong kind, a missing URL or PUBLIC_KEY_CONCAT_B64, or an
  // unreadable account.
  static std::shared_ptr<ApiServer> fromWalletMap(const Value& map, std::string* error = nullptr);

  // Takes over the account list of the profile's entry with the same serverUrl (the very same
  // list) and decrypts each account's user id. Nothing happens without such an entry; a locked
  // profile's user ids stay wrapped.
  void loadAccountsFromWallet(const Wallet& wallet);
  // Each account decrypts its stored user id with the profile's password units.
  void decryptAccountsUserId(std::span<const uint16_t> pwd);

  // --- Requests. They fill this server object and keep their own owner of it while they
  // wait; client: nullptr for HttpClient::create(). ---

  // Failure texts of the server details request.
  static constexpr const char* kCannotCreateKeys = "Can not create Public Keys";
  static constexpr const char* kWrongServer = "Wrong Server, can not talk with him";
  static constexpr const char* kMissingPublicKey = "Missing PublicKey";

  // Asks for the server's keys, self-description and groups: signed by a valid account, else
  // unsigned. A usable reply sets serverPublicKeys with both keys, description, keyManagerUrl
  // and groups. Keys that cannot be made leave the keys held before unchanged.
  Task<ServerResponse> requestServerDetails(std::shared_ptr<Account> account = nullptr,
                                            std::shared_ptr<HttpClient> client = nullptr);
  // Fetches the groups; a failed request leaves `groups` empty.
  Task<ServerResponse> sGroupListRequest(std::shared_ptr<Account> account = nullptr,
                                         std::shared_ptr<HttpClient> client = nullptr);
  // `groups` := the items of the map's `Groups` (a malformed item is skipped).
  void _fillGroupList(const Value::Map& map);
  // The events of a group in resultData (std::vector<std::shared_ptr<VotingEvent>>). With
  // force given and false, a non-empty cached list is returned without a request; otherwise
  // the list is fetched and replaces the cached one (empty on failure).
  Task<ServerResponse> eventsByGroup(std::shared_ptr<Account> account, std::shared_ptr<Group> group,
                                     std::optional<bool> force = std::nullopt,
                                     bool includeOpenVotings = false,
                                     std::shared_ptr<HttpClient> client = nullptr);
  Task<ServerResponse> _sEventListRequest(std::shared_ptr<Account> account, std::shared_ptr<Group> group,
                                          bool includeOpenVotings,
                                          std::shared_ptr<HttpClient> client = nullptr);
  // The first group with the identifier; nullptr for an empty identifier or none.
  std::shared_ptr<Group> getGroupById(std::string_view id) const;
  // The first cached event of the group with the identifier, or nullptr.
  std::shared_ptr<VotingEvent> getEventById(const Group& group, std::string_view eventId) const;
};

}  // namespace zelvor
