// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A lot code that an event's organiser deposited for the participant on the server (the reply
// to a lot-code request). The code arrives encrypted for the profile's own account; the
// decrypted code is a secret: it never reaches a log line and is wiped when the record dies.
// Its flows keep their own owner of the record, so it is owned by shared_ptr.
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "objects/server_response.h"
#include "objects/wallet_saver.h"
#include "platform/http_client.h"
#include "utils/crypt/key_pair.h"
#include "utils/date_time.h"
#include "utils/value/value.h"

namespace zelvor {

class Account;
class ApiServer;
class Wallet;
struct VotingEvent;

struct LotCodeFromDeposit : std::enable_shared_from_this<LotCodeFromDeposit> {
  static constexpr const char* tag = "LotCodeFromDeposit";

  // The server that was asked.
  std::shared_ptr<ApiServer> apiServer;
  // `Lot-Code~`: the deposited code, encrypted for the profile's own account.
  std::optional<std::string> lotCodeEncrypted;
  // `Original-Public-Key`: the depositor's concatenated public keys (Base64, Ed25519 + X25519).
  std::optional<std::string> depositorPublicKeys;
  // The event that was asked about.
  std::string eventId;
  // `Date`: when the code was deposited; the time of reading when missing.
  DateTime date = DateTime::now();
  std::optional<PublicKey> publicKeyX;
  std::optional<PublicKey> publicKeyEd;
  // The decrypted lot code.
  std::optional<std::string> lotCode;

  LotCodeFromDeposit() = default;
  LotCodeFromDeposit(const LotCodeFromDeposit&) = default;
  LotCodeFromDeposit(LotCodeFromDeposit&&) = default;
  LotCodeFromDeposit& operator=(const LotCodeFromDeposit&) = default;
  LotCodeFromDeposit& operator=(LotCodeFromDeposit&&) = default;
  ~LotCodeFromDeposit();

  // Reads the reply's keys (the first step of reading a deposit): `Original-Sender` must be a
  // text, `From`, `Lot-Code~`, `Original-Public-Key` are optional texts, `Date` a date. Nothing
  // when the reply cannot be read (the caller treats it as a code that could not be decrypted).
  static std::optional<LotCodeFromDeposit> readReply(const Value::Map& reply, std::string eventId,
                                                     std::shared_ptr<ApiServer> server);

  // Reads a lot-code reply for the event on the server and, when it holds a code and the
  // depositor's keys, decrypts the code with the profile's own account `own`. nullptr when the
  // reply cannot be read; a code that does not decrypt (or no unlocked own account) leaves
  // lotCode absent (logged as a warning, never the code).
  static Task<std::shared_ptr<LotCodeFromDeposit>> fromMap(Value::Map reply,
                                                           std::shared_ptr<VotingEvent> event,
                                                           std::shared_ptr<ApiServer> server,
                                                           std::shared_ptr<Account> own);
  // Decrypts lotCodeEncrypted with the own account's X25519 pair; the lot code, or nothing
  // when it cannot (also without an unlocked own account).
  Task<std::optional<std::string>> decryptLotCode(std::shared_ptr<Account> own);
  // Whether one of the server's accounts already holds this deposit's encrypted code as its
  // lot code (the marker of a code that did not decrypt).
  Task<bool> wrongCodeAlreadySaved();
  // Remembers a code that does not decrypt: a marker event account (user id the current time
  // in milliseconds, the deposit's event and date) holding the encrypted code, kept in the
  // stored profile under LOT_CODE~; then the profile is saved through the saver (nullptr:
  // in memory only). Once per deposit. False, with nothing written, when wallet is locked or
  // (with a saver) no longer the current profile, or when saving failed.
  Task<bool> setAsWrong(std::shared_ptr<Wallet> wallet, std::shared_ptr<WalletSaver> saver);

  // What requestDeposit found: the server's response and the deposit read from it.
  struct Fetched {
    ServerResponse response;
    std::shared_ptr<LotCodeFromDeposit> deposit;  // nullptr when there is none to use
    // The deposit's code does not decrypt and was recorded by an earlier check: it is not
    // reported again.
    bool recordedBefore = false;
  };
  static constexpr const char* kNotRead = "; the deposited lot code was not read";
  // The deposit flow: asks the server (signed by the profile's own account) for the lot code
  // deposited for the event, reads and decrypts it, and remembers a code that does not decrypt
  // (setAsWrong). When the profile was locked or another one opened while the server answered,
  // nothing is decrypted or written: no deposit, and the response carries the reason and
  // kNotRead. client: nullptr for HttpClient::create().
  static Task<Fetched> requestDeposit(std::shared_ptr<VotingEvent> event, std::shared_ptr<ApiServer> server,
                                      std::shared_ptr<Wallet> wallet, std::shared_ptr<WalletSaver> saver,
                                      std::shared_ptr<HttpClient> client = nullptr);

  // Makes publicKeyEd and publicKeyX from depositorPublicKeys (Base64 of exactly 64 bytes:
  // Ed25519 bytes 0-31, X25519 bytes 32-63). True when both keys were made.
  bool createPublicKeysFromConcat();

  // Decrypts lotCodeEncrypted with the own X25519 key pair and the depositor's X25519 key and
  // stores it in lotCode. The failure text (never the code) when it cannot.
  std::optional<std::string> decryptLotCodeWith(const KeyPairX& own);
};

}  // namespace zelvor
