// SPDX-License-Identifier: GPL-3.0-or-later
// The account's keys: making, wrapping and unwrapping them, wrapping the user id, and the
// messages encrypted between the account and a server.
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/record_reader.h"
#include "utils/clock.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor {

namespace {

// Unwraps a stored Base64 blob with the password.
CryptResult<SecureBytes> unwrap(const std::string& blobB64, std::span<const uint16_t> pwd) {
  // Surrounding spaces are trimmed before decoding. A blob that is not Base64 fails here, before
  // any decryption is tried. Its error text is worded so it cannot be confused with a wrong
  // password.
  auto blob = crypto::base64Decode(SUtils::trim(blobB64));
  if (!blob) return CryptResult<SecureBytes>::failure("wrapped value is no Base64");
  return MyAesCrypt::decryptKey(*blob, pwd);
}

}  // namespace

bool Account::createNewKeys() {
  // Both pairs are made before either member is touched. A failure in one therefore leaves any
  // pairs the account already holds unchanged.
  auto x = MyEcCrypt::createKeyPairX();
  auto ed = MyEcCrypt::createKeyPairEd();
  if (!x || !ed) {
    Log::e(tag, "createNewKeys error: the random source or the key generation failed");
    return false;
  }
  keyPairX = std::move(x);
  keyPairEd = std::move(ed);
  // The creation and update stamps take one shared reading of the clock, so a new account starts
  // with equal dates.
  dateC = Clock::now();
  dateU = dateC;
  return true;
}

bool Account::encryptKeys(std::span<const uint16_t> pwd) {
  if (!keyPairX || !keyPairEd) {
    Log::e(tag, "encryptKeys error: key pair missing");
    return false;
  }
  // Only the private halves are wrapped. Each one is wrapped on its own, so each key gets its own
  // blob under the same password.
  auto x = MyAesCrypt::encryptKey(keyPairX->privateKey, pwd);
  auto ed = MyAesCrypt::encryptKey(keyPairEd->privateKey, pwd);
  if (!x || !ed) {
    // If x succeeded, then ed must be the one that failed, so ed's error is shown. When both
    // failed, only x's error reaches the log.
    Log::e(tag, "encryptKeys error: " + (x ? ed.error() : x.error()));
    return false;
  }
  privateKeyXEnc = crypto::base64Encode(*x);
  privateKeyEdEnc = crypto::base64Encode(*ed);
  return true;
}

bool Account::decryptKeys(std::span<const uint16_t> pwd) {
  // Without a wrapped X25519 key there is nothing to restore. The method returns false quietly,
  // unlike the other failures, which are logged.
  if (!privateKeyXEnc) return false;
  if (!privateKeyEdEnc) {
    Log::e(tag, "decryptKeys error: wrapped Ed25519 key missing");
    return false;
  }
  // Both seeds are unwrapped and both pairs rebuilt before anything is assigned. A wrong password
  // or a broken blob therefore leaves keyPairX and keyPairEd as they were.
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
  // The pairs are replaced only here, after all four steps have succeeded.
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
  // The user id's text bytes are wrapped with the same key-wrapping call used for the private
  // keys, so decryptUserId can read it back through unwrap.
  auto blob = MyAesCrypt::encryptKey(crypto::asBytes(*userId), pwd);
  if (!blob) {
    Log::e(tag, "encryptUserId error: " + blob.error());
    return false;
  }
  userIdEnc = crypto::base64Encode(*blob);
  return true;
}

bool Account::decryptUserId(std::span<const uint16_t> pwd) {
  // An account with no wrapped user id counts as success, because there is nothing to decrypt.
  // Only a blob that cannot be unwrapped returns false.
  if (!userIdEnc) return true;
  auto clear = unwrap(*userIdEnc, pwd);
  if (!clear) {
    Log::e(tag, "decryptUserId error: " + clear.error());
    return false;
  }
  // The user id is overwritten only after a successful unwrap. On failure it keeps the value it
  // had before.
  userId = std::string(clear->view());
  return true;
}

std::optional<std::string> Account::encryptServerMessage(std::string_view text,
                                                         const ApiServer& server) const {
  // Encryption needs both sides: the account's own X25519 pair and the server's X25519 public key.
  // Either one missing gives nullopt without an attempt.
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

void Account::wipeSecrets() {
  // Only the clear secrets are dropped. The wrapped forms stay, so decryptKeys can later rebuild
  // the pairs with the password.
  keyPairX.reset();
  keyPairEd.reset();
  credential.reset();
  lotCode.reset();
}

namespace {
void wipeText(std::string& text) {
  // The buffer is overwritten through secureWipe before clear(), because clear() alone leaves the
  // old characters in memory. An empty text has nothing to overwrite.
  if (!text.empty()) detail::secureWipe(text.data(), text.size());
  text.clear();
}

// Wipes every text of a parsed value (the parsed lot content holds the credential).
void wipeValue(Value& value) {
  // Only texts hold characters worth wiping. Lists and maps are walked recursively down to their
  // texts, and other kinds are left alone.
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
  // Trim first, so surrounding whitespace in the lot content does not disturb decryption. The
  // clear text is copied into text and then wiped at once.
  auto clear = MyAesCrypt::decryptMessage(*keyPairX, SUtils::trim(cipherText), *server.publicKeyX);
  if (!clear) return Credential::failure(clear.error());
  std::string text = SUtils::trim(*clear);
  wipeText(*clear);
  // A credential of digits or one that reads like a boolean must stay a text.
  static constexpr std::string_view kKey = "credential: ";
  // Only the first occurrence is changed. For example, "credential: 0123" becomes "credential:
  // A0123", which YAML reads as the text "A0123" rather than the number 123.
  if (const size_t pos = text.find(kKey); pos != std::string::npos) text.insert(pos + kKey.size(), "A");
  std::string parseError;
  std::optional<Value> parsed = YamlConverter::parse(text, &parseError);
  wipeText(text);
  // The parser's error text is wiped as well, because it may quote part of the decrypted content.
  wipeText(parseError);  // may quote the content
  if (!parsed || !parsed->isMap()) {
    // A parsed value that is not a map is still wiped before the failure is returned, so no
    // credential text is left behind.
    if (parsed) wipeValue(*parsed);
    Log::e(tag, "decryptCredentialFromLotContent: the decrypted content is no YAML map");
    return Credential::failure(kLotContentUnreadable);
  }
  Credential result;
  const Value::Map& map = parsed->asMap();
  if (const Value* id = map.find("participant_id"); id && !id->isNull()) {
    // writtenForm is used so that a numeric id keeps the form in which it was written.
    result.participantId = RecordReader::writtenForm(*id);
  }
  if (const Value* credential = map.find("credential"); credential && !credential->isNull()) {
    if (auto written = RecordReader::writtenForm(*credential)) {
      std::string_view view(*written);
      // This undoes the marker added before parsing. Whitespace after it is trimmed too:
      // "credential:  x" was sent to the parser as "credential: A x", which leaves " x" here and
      // finally "x".
      if (!view.empty() && view.front() == 'A') view.remove_prefix(1);
      while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
      result.credential = SecureBytes(view);
      wipeText(*written);
    }
  }
  // The whole tree is wiped only after the credential has been copied into SecureBytes.
  wipeValue(*parsed);
  return result;
}

}  // namespace zelvor
