// SPDX-License-Identifier: GPL-3.0-or-later
// The account record: derived values, the stored map, lot code and votings.
#include "objects/account.h"

#include <algorithm>

#include "objects/stored_map_reader.h"
#include "utils/clock.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

namespace {

// An absent optional becomes a default Value, so the key is still appended; e.g. an account
// without a userId still gets a USER_ID entry.
Value textOrAbsent(const std::optional<std::string>& text) {
  return text ? Value(*text) : Value();
}

// Dates are converted to local time before being written as ISO text.
Value dateOrAbsent(const std::optional<DateTime>& date) {
  return date ? Value(date->toLocal().toIsoLocal()) : Value();
}

}  // namespace

std::optional<PublicKey> Account::publicKeyX() const {
  if (!keyPairX) return std::nullopt;
  return keyPairX->publicKey;
}

std::optional<PublicKey> Account::publicKeyEd() const {
  if (!keyPairEd) return std::nullopt;
  return keyPairEd->publicKey;
}

// Absent unless both key pairs exist, so only while the account is unlocked.
std::optional<std::string> Account::publicKeysConcat() const {
  if (!keyPairX || !keyPairEd) return std::nullopt;
  return MyEcCrypt::concatPublicKeys(keyPairEd->publicKey, keyPairX->publicKey);
}

std::optional<std::string> Account::walledId() const {
  if (!keyPairX) return std::nullopt;
  return MyEcCrypt::hashFromPublicKeyX(keyPairX->publicKey);
}

std::string Account::title() const {
  if (!name.empty()) return name;
  return userId.value_or("");
}

std::shared_ptr<Account> Account::fromMap(const Value::Map& map, std::string* error) {
  StoredMapReader r(map);
  auto account = std::make_shared<Account>();
  const Value* modeValue = r.value(kMode);
  // A missing or non-text MODE is read as ""; whitespace around a text is trimmed before
  // modeFromText, so a padded value reads like the bare one.
  account->mode = modeFromText(modeValue && modeValue->isText() ? SUtils::trim(modeValue->asText()) : "");
  account->userIdEnc = r.text(kUserIdEnc);
  account->userId = r.text(kUserId);
  account->name = r.text(kName).value_or("");
  account->privateKeyXEnc = r.text(kPrivateKeyXEnc);
  account->privateKeyEdEnc = r.text(kPrivateKeyEdEnc);
  account->eventId = r.text(kEventId);
  // The stored LOT_CODE~ text is kept twice, as raw bytes in lotCode and as lotCodeEnc, so that
  // toMap writes it back unchanged.
  if (auto enc = r.text(kLotCodeEnc)) {
    account->lotCode = SecureBytes(std::string_view(*enc));
    account->lotCodeEnc = std::move(enc);
  }
  account->lotCodeHash = r.text(kLotCodeHash);
  account->dateC = r.date(kDateC);
  account->dateU = r.date(kDateU);
  for (auto& id : r.textList(kVotings)) account->votings.push_back(std::move(id));
  // Errors are checked once, after every field has been read: any bad field discards the whole
  // account, and no partial account is returned.
  if (!r.ok()) {
    if (error) *error = r.error();
    return nullptr;
  }
  return account;
}

Value::Map Account::toMap(bool ownAccount, const std::optional<Utf16Units>& pwd) {
  Value::Map map;
  // The own account stores no USER_ID~, lot code, event or votings, and always writes MODE as
  // wallet, whatever mode holds.
  if (ownAccount) {
    map.append(kPrivateKeyXEnc, textOrAbsent(privateKeyXEnc));
    map.append(kPrivateKeyEdEnc, textOrAbsent(privateKeyEdEnc));
    map.append(kUserId, textOrAbsent(userId));
    map.append(kName, Value(name));
    map.append(kDateC, dateOrAbsent(dateC));
    map.append(kDateU, dateOrAbsent(dateU));
    map.append(kMode, Value(modeText(Mode::wallet)));
    return map;
  }
  // Wraps the user id only for an account with a clear userId and no userIdEnc yet; without a
  // password, USER_ID~ gets an empty value and the id is not stored.
  if (!userIdEnc && userId) {
    if (!pwd) {
      Log::e(tag, "toMap: no password to wrap the user id; it is not stored");
    } else {
      encryptUserId(*pwd);
    }
  }
  map.append(kUserIdEnc, textOrAbsent(userIdEnc));
  map.append(kPrivateKeyXEnc, textOrAbsent(privateKeyXEnc));
  map.append(kPrivateKeyEdEnc, textOrAbsent(privateKeyEdEnc));
  map.append(kDateC, dateOrAbsent(dateC));
  map.append(kDateU, dateOrAbsent(dateU));
  map.append(kMode, Value(modeText(mode)));
  map.append(kLotCodeHash, textOrAbsent(lotCodeHash));
  // Unlike the fields above, these three keys are left out entirely when they have no value,
  // rather than written as empty values.
  if (lotCodeEnc) map.append(kLotCodeEnc, Value(*lotCodeEnc));
  if (eventId) map.append(kEventId, Value(*eventId));
  if (!votings.empty()) {
    Value::List list;
    for (const auto& id : votings) list.emplace_back(id);
    map.append(kVotings, Value(std::move(list)));
  }
  return map;
}

bool Account::setLotCode(std::string_view code) {
  // The hash is taken over UTF-16 units, so the text is converted first; invalid UTF-8 returns
  // before any field changes.
  auto units = utf16Units(code);
  if (!units) {
    Log::e(tag, "setLotCode error: the code is no UTF-8 text");
    return false;
  }
  lotCode = SecureBytes(code);
  lotCodeHash = MyEcCrypt::hashSha256AsB64(*units);
  lotCodeEnc.reset();  // a redeemed code ends a marker of an undecryptable deposit
  return true;
}

// An account without a hash, or a code that is not UTF-8, compares false.
bool Account::compareLotCode(std::string_view code) const {
  if (!lotCodeHash) return false;
  auto units = utf16Units(code);
  if (!units) return false;
  const std::string hash = MyEcCrypt::hashSha256AsB64(*units);
  // Compares the Base64 texts in constant time, so the time taken does not depend on how many
  // leading characters match.
  return crypto::equalConstantTime(crypto::asBytes(hash), crypto::asBytes(*lotCodeHash));
}

void Account::saveVoted(std::string_view votingId) {
  // A voting already recorded is not added twice, but dateU is updated on every call.
  if (!isVoted(votingId)) votings.emplace_back(votingId);
  dateU = Clock::now();
}

bool Account::isVoted(std::string_view votingId) const {
  return std::find(votings.begin(), votings.end(), votingId) != votings.end();
}

bool Account::isValidAccount() const {
  // Either both key pairs or both wrapped keys are needed; one of each does not count, e.g.
  // keyPairX with only privateKeyEdEnc is invalid.
  const bool valid = (keyPairX && keyPairEd) || (privateKeyXEnc && privateKeyEdEnc);
  Log::d(tag, std::string("isValidAccount: ") + (valid ? "true" : "false"));
  return valid;
}

}  // namespace zelvor
