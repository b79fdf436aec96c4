// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user profile: the own account (name and the keys behind the profile id and the
// per-profile store key) and the voting servers with the participant's accounts on them.
// Stored as one YAML text; private keys and server user ids inside it are wrapped with the
// password. A profile read from the store is locked until decryptAccounts.
//
// The record operations are synchronous (parsing, writing and key unwrapping are fast local
// work); the credential requests at the end send requests and are tasks. A profile is owned by
// shared_ptr: its flows keep their own owner across every await, and before they change the
// profile after an await they check that it is still unlocked and, when a WalletSaver is
// given, still the current profile; otherwise they write nothing and say so.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/task.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/credential_response.h"
#include "objects/wallet_saver.h"
#include "platform/http_client.h"
#include "utils/crypt/secure_bytes.h"
#include "utils/crypt/utf16_units.h"

namespace zelvor {

struct VotingEvent;

class Wallet : public std::enable_shared_from_this<Wallet> {
 public:
  static constexpr const char* tag = "Wallet";
  static constexpr const char* kWallet = "WALLET";
  static constexpr const char* kServer = "SERVER";

  std::vector<std::shared_ptr<ApiServer>> servers;  // in order of addition
  std::shared_ptr<Account> wallet;                  // the own account; no profile without it
  std::optional<Utf16Units> pwdBytes;               // password units; only while unlocked

  // Reads a stored profile. nullptr when the text does not parse or has no readable own
  // account. A server entry with an unreadable value ends the reading of the server list: it
  // and every entry after it are left out ("fromYaml error: ..." is logged).
  static std::shared_ptr<Wallet> fromYaml(std::string_view text);
  // The stored text. Server accounts' user ids not yet wrapped are wrapped with pwdBytes.
  std::string toYaml();

  // Unlocks: the own account's keys first (false on a wrong password, nothing changed), then
  // pwdBytes := pwd, then every server account's keys (a failing account stays locked).
  bool decryptAccounts(std::span<const uint16_t> pwd);

  // The first server whose serverUrl equals url exactly; nullptr for a blank url.
  std::shared_ptr<ApiServer> getServerByUrl(std::string_view url) const;
  // False when a server with the same serverUrl is listed; else appends it and stamps dateU.
  bool addServer(std::shared_ptr<ApiServer> server);
  // Wraps the account's keys with pwdBytes, adds the server when new, and appends the account
  // to the first listed server with the same public keys. False when the profile is locked or
  // the keys cannot be wrapped (nothing added), or when no listed server has those keys (a
  // listed server with that URL but other keys).
  bool addAccount(const std::shared_ptr<ApiServer>& server, const std::shared_ptr<Account>& account);
  void updateWalletDateU();
  // The first account of the server for the event that has a user id and mode event; with
  // keyPairMustExists an account without a wrapped Ed25519 key is skipped.
  std::shared_ptr<Account> accountForEvent(const ApiServer& server, std::string_view eventId,
                                           bool keyPairMustExists = false) const;

  // The own account's 32 X25519 private key bytes (absent while locked).
  std::optional<SecureBytes> pwdForStrings() const;
  // SHA-256 of pwdForStrings: the per-profile store key.
  std::optional<SecureBytes> pwdForStringsHashed() const;

  // The profile id (walledId of the own account; absent while locked).
  std::optional<std::string> walletId() const { return wallet ? wallet->walledId() : std::nullopt; }

  // Forgets the password units and every account's key pairs, credential and lot code.
  void wipeSecrets();

  // --- Credential requests. Each keeps its own owner of the profile while it runs. ---
  static constexpr const char* kUnexpectedError = "Unexpected error";
  static constexpr const char* kNotStored = "Can not store the account in the profile";
  static constexpr const char* kProfileLocked = "The profile was locked meanwhile";
  static constexpr const char* kProfileReplaced = "Another profile was opened meanwhile";
  static constexpr const char* kKeysNotStored = "; the new keys were not stored";

  // Why this profile must not take changes now: locked (kProfileLocked) or, with a saver, no
  // longer its current profile (kProfileReplaced). Nothing when it may.
  std::optional<std::string> changeRefusal(const WalletSaver* saver) const;

  // Redeems a lot code: a fresh event account sends the code (encrypted for the server) in a
  // signed lot-request, decrypts the returned lot content and, with its participant id and
  // credential, runs keySubmission. lotOk/lotResponse tell the lot step's outcome. When the
  // profile was locked or replaced during the lot step, no keys are submitted (submissionOk
  // false with changeRefusal's text and kKeysNotStored).
  // saver: saves the profile at the end and tells whether it is still current; nullptr keeps
  // the change in memory only (tools, tests). client: nullptr for HttpClient::create().
  Task<CredentialResponse> requestCredentialsFromLot(std::shared_ptr<VotingEvent> event, std::string lotCode,
                                                     std::shared_ptr<ApiServer> server,
                                                     std::shared_ptr<WalletSaver> saver,
                                                     std::shared_ptr<HttpClient> client = nullptr);
  // Submits new keys for the participant with the credential: the profile's account for the
  // event (re-keyed in place, listed once) or a new event account. On success the account
  // keeps the lot code, is added to the server entry when new, and the profile is saved
  // through the saver. A failed submission leaves an existing account as it was; so does a
  // profile that was locked or replaced while the submission ran (submissionOk false with
  // changeRefusal's text and kKeysNotStored: the server holds keys that this profile did not store).
  Task<CredentialResponse> keySubmission(SecureBytes credential, CredentialResponse response,
                                         std::shared_ptr<VotingEvent> event, std::string lotCode,
                                         std::shared_ptr<ApiServer> server, std::string participantId,
                                         std::shared_ptr<WalletSaver> saver,
                                         std::shared_ptr<HttpClient> client = nullptr);
};

}  // namespace zelvor
