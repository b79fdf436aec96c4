#include "objects/account.h"

#include <algorithm>

#include "controller/http_controller.h"
#include "message_type/key_submission.h"
#include "message_type/participant_details_request.h"
#include "objects/api_server.h"
#include "objects/participant_data.h"
#include "objects/record_reader.h"
#include "objects/stored_map_reader.h"
#include "utils/clock.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor {

namespace {

Value textOrAbsent(const std::optional<std::string>& text) {
  return text ? Value(*text) : Value();
}

Value dateOrAbsent(const std::optional<DateTime>& date) {
  return date ? Value(date->toLocal().toIsoLocal()) : Value();
}

// Unwraps a stored Base64 blob with the password.
CryptResult<SecureBytes> unwrap(const std::string& blobB64, std::span<const uint16_t> pwd) {
  auto blob = crypto::base64Decode(SUtils::trim(blobB64));
  if (!blob) return CryptResult<SecureBytes>::failure("wrapped value is no Base64");
  return MyAesCrypt::decryptKey(*blob, pwd);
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
  account->mode = modeFromText(modeValue && modeValue->isText() ? SUtils::trim(modeValue->asText()) : "");
  account->userIdEnc = r.text(kUserIdEnc);
  account->userId = r.text(kUserId);
  account->name = r.text(kName).value_or("");
  account->privateKeyXEnc = r.text(kPrivateKeyXEnc);
  account->privateKeyEdEnc = r.text(kPrivateKeyEdEnc);
  account->eventId = r.text(kEventId);
  if (auto enc = r.text(kLotCodeEnc)) {
    account->lotCode = SecureBytes(std::string_view(*enc));
    account->lotCodeEnc = std::move(enc);
  }
  account->lotCodeHash = r.text(kLotCodeHash);
  account->dateC = r.date(kDateC);
  account->dateU = r.date(kDateU);
  for (auto& id : r.textList(kVotings)) account->votings.push_back(std::move(id));
  if (!r.ok()) {
    if (error) *error = r.error();
    return nullptr;
  }
  return account;
}

Value::Map Account::toMap(bool ownAccount, const std::optional<Utf16Units>& pwd) {
  Value::Map map;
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
  if (lotCodeEnc) map.append(kLotCodeEnc, Value(*lotCodeEnc));
  if (eventId) map.append(kEventId, Value(*eventId));
  if (!votings.empty()) {
    Value::List list;
    for (const auto& id : votings) list.emplace_back(id);
    map.append(kVotings, Value(std::move(list)));
  }
  return map;
}

bool Account::createNewKeys() {
  auto x = MyEcCrypt::createKeyPairX();
  auto ed = MyEcCrypt::createKeyPairEd();
  if (!x || !ed) {
    Log::e(tag, "createNewKeys error: the random source or the key generation failed");
    return false;
  }
  keyPairX = std::move(x);
  keyPairEd = std::move(ed);
  dateC = Clock::now();
  dateU = dateC;
  return true;
}

bool Account::encryptKeys(std::span<const uint16_t> pwd) {
  if (!keyPairX || !keyPairEd) {
    Log::e(tag, "encryptKeys error: key pair missing");
    return false;
  }
  auto x = MyAesCrypt::encryptKey(keyPairX->privateKey, pwd);
  auto ed = MyAesCrypt::encryptKey(keyPairEd->privateKey, pwd);
  if (!x || !ed) {
    Log::e(tag, "encryptKeys error: " + (x ? ed.error() : x.error()));
    return false;
  }
  privateKeyXEnc = crypto::base64Encode(*x);
  privateKeyEdEnc = crypto::base64Encode(*ed);
  return true;
}

bool Account::decryptKeys(std::span<const uint16_t> pwd) {
  if (!privateKeyXEnc) return false;
  if (!privateKeyEdEnc) {
    Log::e(tag, "decryptKeys error: wrapped Ed25519 key missing");
    return false;
  }
  auto xSeed = unwrap(*privateKeyXEnc, pwd);
  if (!xSeed) {
    Log::e(tag, "decryptKeys error: " + xSeed.error());
    return false;
  }
  auto edSeed = unwrap(*privateKeyEdEnc, pwd);
  if (!edSeed) {
    Log::e(tag, "decryptKeys error: " + edSeed.error());
    return false;
  }
  auto x = MyEcCrypt::createKeyPairXFromSeed(*xSeed);
  auto ed = MyEcCrypt::createKeyPairEdFromSeed(*edSeed);
  if (!x || !ed) {
    Log::e(tag, "decryptKeys error: " + (x ? ed.error() : x.error()));
    return false;
  }
  keyPairX = std::move(*x);
  keyPairEd = std::move(*ed);
  // A server account's plain user id is not logged.
  const std::string who =
      mode == Mode::wallet ? userId.value_or("null") : "event " + eventId.value_or("null");
  Log::d(tag, "decryptKeys for " + who + ": OK");
  return true;
}

bool Account::encryptUserId(std::span<const uint16_t> pwd) {
  if (!userId) {
    Log::e(tag, "encryptUserId error: no user id");
    return false;
  }
  auto blob = MyAesCrypt::encryptKey(crypto::asBytes(*userId), pwd);
  if (!blob) {
    Log::e(tag, "encryptUserId error: " + blob.error());
    return false;
  }
  userIdEnc = crypto::base64Encode(*blob);
  return true;
}

bool Account::decryptUserId(std::span<const uint16_t> pwd) {
  if (!userIdEnc) return true;
  auto clear = unwrap(*userIdEnc, pwd);
  if (!clear) {
    Log::e(tag, "decryptUserId error: " + clear.error());
    return false;
  }
  userId = std::string(clear->view());
  return true;
}

std::optional<std::string> Account::encryptServerMessage(std::string_view text,
                                                         const ApiServer& server) const {
  if (!keyPairX) {
    Log::e(tag, "encryptServerMessage error: no X25519 key pair");
    return std::nullopt;
  }
  if (!server.publicKeyX) {
    Log::e(tag, "encryptServerMessage error: the server's X25519 key is unknown");
    return std::nullopt;
  }
  auto cipher = MyAesCrypt::encryptMessage(*keyPairX, text, *server.publicKeyX);
  if (!cipher) {
    Log::e(tag, "encryptServerMessage error: " + cipher.error());
    return std::nullopt;
  }
  return std::move(*cipher);
}

bool Account::setLotCode(std::string_view code) {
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

bool Account::compareLotCode(std::string_view code) const {
  if (!lotCodeHash) return false;
  auto units = utf16Units(code);
  if (!units) return false;
  const std::string hash = MyEcCrypt::hashSha256AsB64(*units);
  return crypto::equalConstantTime(crypto::asBytes(hash), crypto::asBytes(*lotCodeHash));
}

void Account::saveVoted(std::string_view votingId) {
  if (!isVoted(votingId)) votings.emplace_back(votingId);
  dateU = Clock::now();
}

bool Account::isVoted(std::string_view votingId) const {
  return std::find(votings.begin(), votings.end(), votingId) != votings.end();
}

bool Account::isValidAccount() const {
  const bool valid = (keyPairX && keyPairEd) || (privateKeyXEnc && privateKeyEdEnc);
  Log::d(tag, std::string("isValidAccount: ") + (valid ? "true" : "false"));
  return valid;
}

void Account::wipeSecrets() {
  keyPairX.reset();
  keyPairEd.reset();
  credential.reset();
  lotCode.reset();
}

namespace {
void wipeText(std::string& text) {
  if (!text.empty()) detail::secureWipe(text.data(), text.size());
  text.clear();
}

// Wipes every text of a parsed value (the parsed lot content holds the credential).
void wipeValue(Value& value) {
  if (value.isText()) {
    wipeText(value.asText());
  } else if (value.isList()) {
    for (Value& item : value.asList()) wipeValue(item);
  } else if (value.isMap()) {
    for (auto& entry : value.asMap()) wipeValue(entry.second);
  }
}
}  // namespace

Credential Account::decryptCredentialFromLotContent(const ApiServer& server,
                                                    std::string_view cipherText) const {
  if (!keyPairX) return Credential::failure("decryptCredentialFromLotContent: the account has no key pair");
  if (!server.publicKeyX)
    return Credential::failure("decryptCredentialFromLotContent: the server has no public key");
  auto clear = MyAesCrypt::decryptMessage(*keyPairX, SUtils::trim(cipherText), *server.publicKeyX);
  if (!clear) return Credential::failure(clear.error());
  std::string text = SUtils::trim(*clear);
  wipeText(*clear);
  // A credential of digits or one that reads like a boolean must stay a text.
  static constexpr std::string_view kKey = "credential: ";
  if (const size_t pos = text.find(kKey); pos != std::string::npos) text.insert(pos + kKey.size(), "A");
  std::string parseError;
  std::optional<Value> parsed = YamlConverter::parse(text, &parseError);
  wipeText(text);
  wipeText(parseError);  // may quote the content
  if (!parsed || !parsed->isMap()) {
    if (parsed) wipeValue(*parsed);
    Log::e(tag, "decryptCredentialFromLotContent: the decrypted content is no YAML map");
    return Credential::failure(kLotContentUnreadable);
  }
  Credential result;
  const Value::Map& map = parsed->asMap();
  if (const Value* id = map.find("participant_id"); id && !id->isNull()) {
    result.participantId = RecordReader::writtenForm(*id);
  }
  if (const Value* credential = map.find("credential"); credential && !credential->isNull()) {
    if (auto written = RecordReader::writtenForm(*credential)) {
      std::string_view view(*written);
      if (!view.empty() && view.front() == 'A') view.remove_prefix(1);
      while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
      result.credential = SecureBytes(view);
      wipeText(*written);
    }
  }
  wipeValue(*parsed);
  return result;
}

Task<ServerResponse> Account::submitIdToServer(std::shared_ptr<ApiServer> server) {
  if (!credential) {
    ServerResponse response;
    response.setErrorMessage(kCredentialMissing);
    co_return response;
  }
  const std::string_view clear(reinterpret_cast<const char*>(credential->data()), credential->size());
  auto encrypted = encryptServerMessage(clear, *server);
  if (!encrypted) {
    ServerResponse response;
    response.setErrorMessage("Can not encrypt the credential for the server");
    co_return response;
  }
  HttpController http;
  ServerResponse response = co_await http.serverRequestSigned(*this, keySubmission(*encrypted, eventId),
                                                              *server, "submitIdToServer");
  co_return response;
}

Task<KeyCheckResult> Account::checkUsersPubKeyOnServer(std::shared_ptr<ApiServer> server) {
  KeyCheckResult result;
  if (!userId || userId->empty()) co_return result;
  HttpController http;
  result.response = co_await http.serverRequestSigned(*this, participantDetailsRequest(*userId), *server,
                                                      "checkUsersPubKeyOnServer");
  if (!result.response.isOk("checkUsersPubKeyOnServer") || !result.response.bodyMap) co_return result;
  const Value* data = result.response.bodyMap->find("Participant-Data");
  if (!data || data->isNull()) co_return result;
  std::string why;
  auto participant = ParticipantData::fromMap(*data, &why);
  if (!participant) {
    Log::w(tag, "checkUsersPubKeyOnServer: Participant-Data unreadable: " + why);
    result.matches = false;
    co_return result;
  }
  const std::string own = publicKeysConcat().value_or("");
  Log::d(tag, "checkUsersPubKeyOnServer; participantData.publicKey; " + participant->publicKey +
                  "; publicKeysConcat:" + own);
  result.matches = !participant->publicKey.empty() && participant->publicKey == own;
  result.response.resultData = *participant;
  co_return result;
}

}  // namespace zelvor
