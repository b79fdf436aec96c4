// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/lot_code_from_deposit.h"

#include <algorithm>

#include "controller/http_controller.h"
#include "message_type/lot_code_request.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/record_reader.h"
#include "objects/voting_event.h"
#include "objects/wallet.h"
#include "utils/clock.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/secure_bytes.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

LotCodeFromDeposit::~LotCodeFromDeposit() {
  // The decrypted lot code is overwritten before its memory is released.
  if (lotCode && !lotCode->empty()) detail::secureWipe(lotCode->data(), lotCode->size());
}

std::optional<LotCodeFromDeposit> LotCodeFromDeposit::readReply(const Value::Map& reply, std::string eventId,
                                                                std::shared_ptr<ApiServer> server) {
  const Value record(reply);
  RecordReader r(record, "lot-code reply");
  LotCodeFromDeposit deposit;
  deposit.apiServer = std::move(server);
  deposit.eventId = std::move(eventId);
  // The encrypted code and the depositor's keys are both optional; the date is set only when Date
  // reads as one.
  deposit.lotCodeEncrypted = r.textOpt("Lot-Code~");
  deposit.depositorPublicKeys = r.textOpt("Original-Public-Key");
  if (auto date = r.date("Date")) deposit.date = *date;
  // Original-Sender must be present and a text, and From must be a text if present; neither value
  // is kept.
  r.requiredText("Original-Sender");
  r.textOpt("From");
  // With nullptr the failure is logged, and the reply gives no deposit.
  if (!r.passOn(tag, nullptr)) return std::nullopt;
  return deposit;
}

bool LotCodeFromDeposit::createPublicKeysFromConcat() {
  // Reset first, so a failed call leaves no keys from an earlier one.
  publicKeyEd.reset();
  publicKeyX.reset();
  if (!depositorPublicKeys) return false;
  const auto bytes = crypto::base64Decode(SUtils::trim(*depositorPublicKeys));
  // The trimmed Base64 text must decode to exactly 64 bytes, which
  // MyEcCrypt::createPublicKeysFromConcat then splits into the Ed and the X public key.
  if (!bytes || bytes->size() != 64) {
    Log::w(tag, "_createPublicKeysFromConcat: the depositor's public keys do not give 64 bytes");
    return false;
  }
  const PublicKeys keys = MyEcCrypt::createPublicKeysFromConcat(*bytes);
  publicKeyEd = keys.ed;
  publicKeyX = keys.x;
  Log::d(tag, "_createPublicKeysFromConcat: Ed and X public keys made");
  return true;
}

std::optional<std::string> LotCodeFromDeposit::decryptLotCodeWith(const KeyPairX& own) {
  // Returns a failure text, or nothing on success; lotCode is reset first, so a failure leaves no
  // earlier code behind.
  lotCode.reset();
  if (!lotCodeEncrypted) return std::string("no Lot-Code~");
  if (!publicKeyX) return std::string("no public key X of the depositor");
  Log::d(tag, "_decryptLotCode " + *lotCodeEncrypted);  // the cipher text, not the code
  auto clear = MyAesCrypt::decryptMessage(own, *lotCodeEncrypted, *publicKeyX);
  if (!clear) return clear.error();
  lotCode = std::move(*clear);
  return std::nullopt;
}

Task<std::shared_ptr<LotCodeFromDeposit>> LotCodeFromDeposit::fromMap(Value::Map reply,
                                                                      std::shared_ptr<VotingEvent> event,
                                                                      std::shared_ptr<ApiServer> server,
                                                                      std::shared_ptr<Account> own) {
  // Without an event the deposit's eventId is "".
  auto read = readReply(reply, event ? event->id : std::string(), std::move(server));
  if (!read) co_return nullptr;
  auto deposit = std::make_shared<LotCodeFromDeposit>(std::move(*read));
  Log::d(tag, "myPubConcat:" + (own ? own->publicKeysConcat().value_or("null") : std::string("null")));
  // Decryption is tried only with a cipher text, the depositor's keys and a usable X key;
  // otherwise the deposit comes back without lotCode, which requestDeposit treats as a wrong code.
  if (deposit->lotCodeEncrypted && deposit->depositorPublicKeys) {
    deposit->createPublicKeysFromConcat();
    if (deposit->publicKeyX) {
      Task<std::optional<std::string>> decrypt = deposit->decryptLotCode(own);
      // The returned value is dropped: the outcome is read from deposit->lotCode.
      co_await std::move(decrypt);
    }
  }
  co_return deposit;
}

Task<std::optional<std::string>> LotCodeFromDeposit::decryptLotCode(std::shared_ptr<Account> own) {
  auto self = shared_from_this();
  // Without an own account holding an X key pair there is nothing to decrypt with: lotCode is
  // cleared and the result is nothing.
  if (!own || !own->keyPairX) {
    lotCode.reset();
    Log::w(tag, "fromMap: no unlocked own account to decrypt the lot code with");
    co_return std::nullopt;
  }
  if (auto failure = decryptLotCodeWith(*own->keyPairX)) {
    Log::w(tag, "fromMap: " + *failure);
    co_return std::nullopt;
  }
  co_return lotCode;
}

Task<bool> LotCodeFromDeposit::wrongCodeAlreadySaved() {
  auto self = shared_from_this();
  if (!apiServer || !lotCodeEncrypted) co_return false;
  // A marker stores the cipher text itself as its lotCode (see setAsWrong), so an account whose
  // lotCode equals this cipher text byte for byte shows that the code was marked already.
  for (const auto& account : *apiServer->accounts) {
    if (!account || !account->lotCode) continue;
    const SecureBytes& held = *account->lotCode;
    if (held.size() == lotCodeEncrypted->size() &&
        std::equal(held.begin(), held.end(), lotCodeEncrypted->begin(),
                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
      co_return true;
  }
  co_return false;
}

Task<bool> LotCodeFromDeposit::setAsWrong(std::shared_ptr<Wallet> wallet,
                                          std::shared_ptr<WalletSaver> saver) {
  auto self = shared_from_this();
  if (!apiServer || !lotCodeEncrypted || !wallet) co_return false;
  Task<bool> known = wrongCodeAlreadySaved();
  // A code marked already gives true without adding a second marker.
  if (co_await std::move(known)) co_return true;
  // When the profile may not be changed, no marker is added, so the in-memory accounts and the
  // stored profile stay alike.
  if (auto refusal = wallet->changeRefusal(saver.get())) {
    Log::w(tag, "setAsWrong: " + *refusal + "; the marker is not stored");
    co_return false;
  }
  // The marker is an event account whose userId is the current time in milliseconds and whose
  // lotCode holds the cipher text, dated with the reply's Date.
  auto marker = std::make_shared<Account>(Mode::event);
  marker->userId = std::to_string(Clock::now().epochMicros() / 1000);
  marker->eventId = eventId;
  marker->dateC = date;
  marker->dateU = date;
  marker->lotCode = SecureBytes(std::string_view(*lotCodeEncrypted));
  marker->lotCodeEnc = *lotCodeEncrypted;
  apiServer->accounts->push_back(std::move(marker));
  Log::d(tag, "setAsWrong: marker account added for event " + eventId);
  // Without a saver the marker stays only in memory and still counts as stored.
  if (!saver) co_return true;
  Task<bool> save = saver->saveWallet(wallet, WalletSaver::EarlierVersions::MayStay);
  co_return co_await std::move(save);
}

Task<LotCodeFromDeposit::Fetched> LotCodeFromDeposit::requestDeposit(std::shared_ptr<VotingEvent> event,
                                                                     std::shared_ptr<ApiServer> server,
                                                                     std::shared_ptr<Wallet> wallet,
                                                                     std::shared_ptr<WalletSaver> saver,
                                                                     std::shared_ptr<HttpClient> client) {
  Fetched result;
  // An event, a server and a profile with its own account are all required before any request is
  // sent.
  if (!event || !server || !wallet || !wallet->wallet) {
    result.response.setErrorMessage("requestDeposit: no event, server or profile");
    co_return result;
  }
  // Checked before the request as well, so a profile that cannot take the result is not asked for.
  if (auto refusal = wallet->changeRefusal(saver.get())) {
    result.response.setErrorMessage(*refusal + kNotRead);
    co_return result;
  }
  std::shared_ptr<Account> own = wallet->wallet;
  HttpController http(std::move(client));
  Task<ServerResponse> request =
      http.serverRequestSigned(*own, lotCodeRequest(event->id), *server, "lotCodeRequest");
  result.response = co_await std::move(request);
  // A failed request or a reply that is no map is handed back as it is, with no deposit.
  if (!result.response.isOk("lotCodeRequest") || !result.response.bodyMap) co_return result;
  // Locked: the own keys are gone. Replaced: a code decrypted now would land in another profile.
  if (auto refusal = wallet->changeRefusal(saver.get())) {
    Log::w(tag, "requestDeposit: " + *refusal + kNotRead);
    result.response.setErrorMessage(*refusal + kNotRead);
    co_return result;
  }
  Task<std::shared_ptr<LotCodeFromDeposit>> read = fromMap(*result.response.bodyMap, event, server, own);
  result.deposit = co_await std::move(read);
  // A cipher text that could not be decrypted is recorded once as a wrong code; recordedBefore
  // tells the caller whether the marker already existed.
  if (result.deposit && !result.deposit->lotCode && result.deposit->lotCodeEncrypted) {
    Task<bool> known = result.deposit->wrongCodeAlreadySaved();
    result.recordedBefore = co_await std::move(known);
    if (!result.recordedBefore) {
      Task<bool> remember = result.deposit->setAsWrong(wallet, saver);
      // The outcome of storing the marker is not passed on; the result still carries the deposit.
      co_await std::move(remember);
    }
  }
  co_return result;
}

}  // namespace zelvor
