#include "objects/lot_code_from_deposit.h"

#include <algorithm>

#include "controller/main_controller.h"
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
  if (lotCode && !lotCode->empty()) detail::secureWipe(lotCode->data(), lotCode->size());
}

std::optional<LotCodeFromDeposit> LotCodeFromDeposit::readReply(const Value::Map& reply, std::string eventId,
                                                                std::shared_ptr<ApiServer> server) {
  const Value record(reply);
  RecordReader r(record, "lot-code reply");
  LotCodeFromDeposit deposit;
  deposit.apiServer = std::move(server);
  deposit.eventId = std::move(eventId);
  deposit.lotCodeEncrypted = r.textOpt("Lot-Code~");
  deposit.depositorPublicKeys = r.textOpt("Original-Public-Key");
  if (auto date = r.date("Date")) deposit.date = *date;
  r.requiredText("Original-Sender");
  r.textOpt("From");
  if (!r.passOn(tag, nullptr)) return std::nullopt;
  return deposit;
}

bool LotCodeFromDeposit::createPublicKeysFromConcat() {
  publicKeyEd.reset();
  publicKeyX.reset();
  if (!depositorPublicKeys) return false;
  const auto bytes = crypto::base64Decode(SUtils::trim(*depositorPublicKeys));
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
  lotCode.reset();
  if (!lotCodeEncrypted) return std::string("no Lot-Code~");
  if (!publicKeyX) return std::string("no public key X of the depositor");
  Log::d(tag, "_decryptLotCode " + *lotCodeEncrypted);  // the cipher text, not the code
  auto clear = MyAesCrypt::decryptMessage(own, *lotCodeEncrypted, *publicKeyX);
  if (!clear) return clear.error();
  lotCode = std::move(*clear);
  return std::nullopt;
}

namespace {
std::shared_ptr<Account> ownAccount(std::shared_ptr<Account> given) {
  if (given) return given;
  auto mc = MainController::to();
  if (!mc || !mc->wallet) return nullptr;
  return mc->wallet->wallet;
}
}  // namespace

Task<std::optional<LotCodeFromDeposit>> LotCodeFromDeposit::fromMap(Value::Map reply,
                                                                    std::shared_ptr<VotingEvent> event,
                                                                    std::shared_ptr<ApiServer> server,
                                                                    std::shared_ptr<Account> own) {
  auto deposit = readReply(reply, event ? event->id : std::string(), std::move(server));
  if (!deposit) co_return std::nullopt;
  own = ownAccount(std::move(own));
  Log::d(tag, "myPubConcat:" + (own ? own->publicKeysConcat().value_or("null") : std::string("null")));
  if (deposit->lotCodeEncrypted && deposit->depositorPublicKeys) {
    deposit->createPublicKeysFromConcat();
    if (deposit->publicKeyX) co_await deposit->decryptLotCode(own);
  }
  co_return deposit;
}

Task<std::optional<std::string>> LotCodeFromDeposit::decryptLotCode(std::shared_ptr<Account> own) {
  own = ownAccount(std::move(own));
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
  if (!apiServer || !lotCodeEncrypted) co_return false;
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

Task<void> LotCodeFromDeposit::setAsWrong() {
  if (!apiServer || !lotCodeEncrypted) co_return;
  if (co_await wrongCodeAlreadySaved()) co_return;
  auto marker = std::make_shared<Account>(Mode::event);
  marker->userId = std::to_string(Clock::now().epochMicros() / 1000);
  marker->eventId = eventId;
  marker->dateC = date;
  marker->dateU = date;
  marker->lotCode = SecureBytes(std::string_view(*lotCodeEncrypted));
  marker->lotCodeEnc = *lotCodeEncrypted;
  apiServer->accounts->push_back(std::move(marker));
  Log::d(tag, "setAsWrong: marker account added for event " + eventId);
  if (auto mc = MainController::to()) co_await mc->onWalletChanged();
}

}  // namespace zelvor
