// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One identity of a profile: the profile's own account (Mode::wallet, with the profile's name)
// or the participant's account for one event on a voting server (Mode::event). Private keys
// and server-assigned user ids are kept wrapped with the profile password; the key pairs exist
// only while the profile is unlocked.
//
// The record operations are synchronous (fast local crypto, no I/O); the credential requests
// and key checks at the end send requests and are tasks that keep their own owner of the
// account (so an account is owned by shared_ptr). One class in three files: the record
// (account.cpp), its keys (account_keys.cpp) and its requests (account_requests.cpp).
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "async/task.h"
#include "objects/credential.h"
#include "objects/mode.h"
#include "objects/server_response.h"
#include "platform/http_client.h"
#include "utils/crypt/key_pair.h"
#include "utils/crypt/secure_bytes.h"
#include "utils/crypt/utf16_units.h"
#include "utils/date_time.h"
#include "utils/value/value.h"

namespace zelvor {

class ApiServer;

// The outcome of a key check: whether the server holds this account's public keys (nothing
// when it could not say), and the response (its resultData holds the ParticipantData).
struct KeyCheckResult {
  std::optional<bool> matches;
  ServerResponse response;
};

class Account : public std::enable_shared_from_this<Account> {
 public:
  static constexpr const char* tag = "Account";

  // Stored keys.
  static constexpr const char* kUserId = "USER_ID";
  static constexpr const char* kUserIdEnc = "USER_ID~";
  static constexpr const char* kName = "NAME";
  static constexpr const char* kMode = "MODE";
  static constexpr const char* kPrivateKeyXEnc = "PRIVATE_KEY_X_ENC";
  static constexpr const char* kPrivateKeyEdEnc = "PRIVATE_KEY_ED_ENC";
  static constexpr const char* kEventId = "EVENT_ID";
  static constexpr const char* kLotCodeEnc = "LOT_CODE~";
  static constexpr const char* kLotCodeHash = "LOT_CODE_HASH";
  static constexpr const char* kVotings = "VOTINGS";
  static constexpr const char* kDateC = "DATE_C";
  static constexpr const char* kDateU = "DATE_U";

  Account() = default;
  explicit Account(Mode m) : mode(m) {}

  std::optional<std::string> userId;     // own account: stored as USER_ID; event accounts: never
  std::optional<std::string> userIdEnc;  // Base64 of the wrapped UTF-8 user id (USER_ID~)
  std::string name;                      // profile name (own account)
  Mode mode = Mode::event;
  std::optional<SecureBytes> credential;  // UTF-8; never stored, never logged
  std::optional<std::string> privateKeyXEnc;
  std::optional<std::string> privateKeyEdEnc;
  std::optional<KeyPairX> keyPairX;    // only while unlocked
  std::optional<KeyPairEd> keyPairEd;  // only while unlocked
  std::optional<bool> pubKeysOnServerValid;
  std::optional<std::string> eventId;
  // The lot code last redeemed (UTF-8), in memory only. Read from LOT_CODE~, which holds a code
  // that is already encrypted (the marker of an undecryptable deposit).
  std::optional<SecureBytes> lotCode;
  // The already encrypted code kept under LOT_CODE~; the only lot code ever written.
  std::optional<std::string> lotCodeEnc;
  std::optional<std::string> lotCodeHash;
  std::vector<std::string> votings;
  std::optional<DateTime> dateC;
  std::optional<DateTime> dateU;

  // Derived values (absent without the key pair).
  std::optional<PublicKey> publicKeyX() const;
  std::optional<PublicKey> publicKeyEd() const;
  // Base64 of the Ed25519 public key followed by the X25519 public key.
  std::optional<std::string> publicKeysConcat() const;
  // Lower-case hex MD5 of the X25519 public key: the profile id for the own account.
  std::optional<std::string> walledId() const;
  // name when not empty, else userId, else "".
  std::string title() const;

  // Reads a stored account map. nullptr and *error set when a value has the wrong kind or a
  // date does not parse.
  static std::shared_ptr<Account> fromMap(const Value::Map& map, std::string* error = nullptr);
  // The stored map. Own account: PRIVATE_KEY_X_ENC, PRIVATE_KEY_ED_ENC, USER_ID, NAME, DATE_C,
  // DATE_U, MODE. Server account: first wraps a not yet wrapped user id with pwd, then USER_ID~,
  // PRIVATE_KEY_X_ENC, PRIVATE_KEY_ED_ENC, DATE_C, DATE_U, MODE, LOT_CODE_HASH, LOT_CODE~ (only
  // when held), EVENT_ID (only when set), VOTINGS (only when not empty).
  Value::Map toMap(bool ownAccount, const std::optional<Utf16Units>& pwd);

  // New X25519 and Ed25519 key pairs; dateC and dateU := now.
  bool createNewKeys();
  // privateKeyXEnc / privateKeyEdEnc := Base64 of the private keys wrapped with pwd.
  bool encryptKeys(std::span<const uint16_t> pwd);
  // Unwraps both private keys (X25519 first) and makes the key pairs. False on any failure,
  // a wrong password included; the account is then unchanged.
  bool decryptKeys(std::span<const uint16_t> pwd);
  // userIdEnc := Base64 of the wrapped UTF-8 userId. False when there is no userId or wrapping
  // fails.
  bool encryptUserId(std::span<const uint16_t> pwd);
  // userId := the unwrapped userIdEnc (true when there is none). False with the unwrap error
  // logged on a wrong password or a damaged blob.
  bool decryptUserId(std::span<const uint16_t> pwd);
  // The message cipher text of text for the server (own X25519 pair, server's X25519 key).
  std::optional<std::string> encryptServerMessage(std::string_view text, const ApiServer& server) const;

  // lotCode := code; lotCodeHash := Base64 SHA-256 of its UTF-16 units; a marker's lotCodeEnc
  // is dropped. False (nothing set)
  // for a code that is no UTF-8.
  bool setLotCode(std::string_view code);
  // Whether the code hashes to lotCodeHash (false when there is no hash).
  bool compareLotCode(std::string_view code) const;

  // Records the voting as voted (once) and stamps dateU; the caller saves the profile.
  void saveVoted(std::string_view votingId);
  bool isVoted(std::string_view votingId) const;

  // Both key pairs present, or else both wrapped private keys present.
  bool isValidAccount() const;

  // Forgets the key pairs, the credential and the lot code (their buffers are wiped).
  void wipeSecrets();

  // --- Credentials and key checks. The tasks keep their own owner of the account; client:
  // nullptr for HttpClient::create(). ---
  static constexpr const char* kCredentialMissing = "Credential may not be null";
  static constexpr const char* kLotContentUnreadable = "Can not read the lot content";

  // Decrypts a lot content (own X25519 pair, the server's X25519 key) and reads
  // participant_id and credential from it; a credential stays a text even when it looks like
  // a number or a boolean. Any failure gives a Credential with only `error`. Neither the clear
  // content nor the credential is ever logged.
  Credential decryptCredentialFromLotContent(const ApiServer& server, std::string_view cipherText) const;
  // Submits this account's public keys with its credential (encrypted for the server) in a
  // signed key-submission. Without a credential nothing is sent and the response fails with
  // "Credential may not be null".
  Task<ServerResponse> submitIdToServer(std::shared_ptr<ApiServer> server,
                                        std::shared_ptr<HttpClient> client = nullptr);
  // Asks the server for the participant's registered public keys and compares them with this
  // account's. Nothing without a user id or when the server does not say.
  Task<KeyCheckResult> checkUsersPubKeyOnServer(std::shared_ptr<ApiServer> server,
                                                std::shared_ptr<HttpClient> client = nullptr);
};

}  // namespace zelvor
