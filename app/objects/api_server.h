#pragma once
// A voting server as the client sees it: its URL and keys, what it said about itself, the
// current profile's accounts on it, and its groups and event lists as last fetched. This file
// holds the fields and the server entry of a stored profile; the requests come separately.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/account.h"
#include "utils/crypt/key_pair.h"
#include "utils/crypt/utf16_units.h"
#include "utils/value/value.h"

namespace zelvor {

class Group;
class VotingEvent;
class Wallet;

class ApiServer {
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

  // Takes over the account list of the current profile's entry with the same serverUrl (the
  // very same list) and decrypts each account's user id. Nothing happens without a current,
  // unlocked profile or without such an entry.
  void loadAccountsFromWallet();
  void loadAccountsFromWallet(const Wallet& wallet);
  // Each account decrypts its stored user id with the profile's password units.
  void decryptAccountsUserId(std::span<const uint16_t> pwd);
};

}  // namespace zelvor
