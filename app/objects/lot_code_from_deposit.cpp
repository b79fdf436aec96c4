#include "objects/lot_code_from_deposit.h"

#include "objects/record_reader.h"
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
  if (!r.ok()) {
    Log::e(tag, "fromMap; error: " + r.error());
    return std::nullopt;
  }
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

}  // namespace zelvor
