// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/wallet.h"

#include "controller/http_controller.h"
#include "message_type/lot_request.h"
#include "objects/voting_event.h"
#include "utils/clock.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/log.h"
#include "utils/s_util.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {

std::shared_ptr<Wallet> Wallet::fromYaml(std::string_view text) {
  auto result = std::make_shared<Wallet>();
  const Value::Map map = YamlConverter::toMap(text);
  // A text that yields an empty map logs nothing; a non-empty map without a `WALLET` map logs an
  // error; both end in nullptr below.
  const Value* own = map.find(kWallet);
  if (own && own->isMap()) {
    std::string error;
    result->wallet = Account::fromMap(own->asMap(), &error);
    if (!result->wallet) Log::e(tag, "fromYaml error: " + error);
  } else if (!map.empty()) {
    Log::e(tag, std::string("fromYaml error: no ") + kWallet + " map");
  }
  // Without the own account the server list is not read at all.
  if (!result->wallet) return nullptr;

  const Value* servers = map.find(kServer);
  if (servers && servers->isList()) {
    for (const Value& item : servers->asList()) {
      std::string error;
      auto server = ApiServer::fromWalletMap(item, &error);
      if (!server) {
        // An entry that gives nullptr without error text is skipped and reading goes on; one with
        // error text ends the list there.
        if (error.empty()) continue;
        Log::e(tag, "fromYaml error: " + error);
        break;
      }
      result->servers.push_back(std::move(server));
    }
  } else if (servers && !servers->isNull()) {
    Log::e(tag, std::string("fromYaml error: ") + kServer + " is no list");
  }
  return result;
}

std::string Wallet::toYaml() {
  Value::Map map;
  // A missing own account is written as a null `WALLET` value; servers that are nullptr are left
  // out of the list.
  map.append(kWallet, wallet ? Value(wallet->toMap(true, pwdBytes)) : Value());
  Value::List list;
  for (const auto& server : servers) {
    if (server) list.emplace_back(server->toMap(pwdBytes));
  }
  map.append(kServer, Value(std::move(list)));
  return YamlWriter::write(map);
}

bool Wallet::decryptAccounts(std::span<const uint16_t> pwd) {
  if (!wallet || !wallet->decryptKeys(pwd)) return false;
  pwdBytes = Utf16Units(pwd.begin(), pwd.end());
  for (const auto& server : servers) {
    // Each account's decryptKeys result is ignored here; decryptAccounts still returns true once
    // the own account is unlocked.
    for (const auto& account : *server->accounts) {
      Log::d(tag, "decryptAccount for " + account->userIdEnc.value_or("null"));
      account->decryptKeys(pwd);
    }
  }
  return true;
}

std::shared_ptr<ApiServer> Wallet::getServerByUrl(std::string_view url) const {
  // A blank url is refused before the search, so it matches no server.
  if (SUtils::trim(url).empty()) return nullptr;
  for (const auto& server : servers) {
    if (ApiServer::sameUrl(server->serverUrl, url)) return server;
  }
  return nullptr;
}

bool Wallet::addServer(std::shared_ptr<ApiServer> server) {
  if (!server) return false;
  for (const auto& listed : servers) {
    if (ApiServer::sameUrl(listed->serverUrl, server->serverUrl)) return false;
  }
  servers.push_back(std::move(server));
  // dateU is stamped only when a server is actually appended.
  updateWalletDateU();
  return true;
}

bool Wallet::addAccount(const std::shared_ptr<ApiServer>& server, const std::shared_ptr<Account>& account) {
  if (!server || !account) return false;
  if (!pwdBytes) {
    Log::e(tag, "addAccount error: the profile is locked");
    return false;
  }
  // Keys are wrapped before anything is listed, so a wrapping failure leaves the server list as it
  // was.
  if (!account->encryptKeys(*pwdBytes)) return false;
  // The result is ignored: a duplicate URL is expected here, and the account then goes to the
  // listed server whose public keys match.
  addServer(server);
  for (const auto& listed : servers) {
    // Matching is by serverPublicKeys, not by URL; a listed server at the same URL with other keys
    // gets no account and the call returns false, the account's keys being wrapped already.
    if (listed->serverPublicKeys == server->serverPublicKeys) {
      listed->accounts->push_back(account);
      return true;
    }
  }
  Log::e(tag, "addAccount error: the listed server " + server->serverUrl + " has other public keys");
  return false;
}

void Wallet::updateWalletDateU() {
  if (wallet) wallet->dateU = Clock::now();
}

std::shared_ptr<Account> Wallet::accountForEvent(const ApiServer& server, std::string_view eventId,
                                                 bool keyPairMustExists) const {
  for (const auto& account : *server.accounts) {
    if (!account || account->eventId != eventId || !account->userId || account->mode != Mode::event) continue;
    if (keyPairMustExists && !account->privateKeyEdEnc) {
      Log::d(tag, "accountForEvent (" + std::string(eventId) + ") -> keyPairMustExists but is null");
      continue;
    }
    return account;
  }
  Log::d(tag, "accountForEvent (" + std::string(eventId) + "): null");
  return nullptr;
}

std::optional<SecureBytes> Wallet::pwdForStrings() const {
  // Absent when there is no own account or it holds no X25519 key pair.
  if (!wallet || !wallet->keyPairX) return std::nullopt;
  return wallet->keyPairX->privateKey;
}

std::optional<SecureBytes> Wallet::pwdForStringsHashed() const {
  auto key = pwdForStrings();
  if (!key) return std::nullopt;
  return crypto::sha256Secret(*key);
}

void Wallet::wipeSecrets() {
  // The password units go first, so changeRefusal reports kProfileLocked for any flow that checks
  // after this call.
  pwdBytes.reset();
  if (wallet) wallet->wipeSecrets();
  for (const auto& server : servers) {
    for (const auto& account : *server->accounts) {
      if (account) account->wipeSecrets();
    }
  }
}

std::optional<std::string> Wallet::changeRefusal(const WalletSaver* saver) const {
  // Locked means any of: no password units, no own account, or no X25519 pair on it.
  if (!pwdBytes || !wallet || !wallet->keyPairX) return std::string(kProfileLocked);
  if (saver && !saver->isCurrentWallet(*this)) return std::string(kProfileReplaced);
  return std::nullopt;
}

Task<CredentialResponse> Wallet::requestCredentialsFromLot(std::shared_ptr<VotingEvent> event,
                                                           std::string lotCode,
                                                           std::shared_ptr<ApiServer> server,
                                                           std::shared_ptr<WalletSaver> saver,
                                                           std::shared_ptr<HttpClient> client) {
  auto self = shared_from_this();  // a lock may drop every other owner while we wait
  CredentialResponse result;
  auto account = std::make_shared<Account>(Mode::event);
  // A key failure is folded into the encryption check, so both cases return the same lot error
  // without sending anything.
  const bool keysMade = account->createNewKeys();
  account->userId = SUtil::createUuid();
  auto encrypted = keysMade ? account->encryptServerMessage(lotCode, *server) : std::nullopt;
  if (!encrypted) {
    result.lotOk = false;
    result.lotResponse.setErrorMessage("Can not encrypt the lot code for the server");
    co_return result;
  }
  HttpController http(client);
  Task<ServerResponse> lotStep = http.serverRequestSigned(*account, lotRequest(event->id, *encrypted),
                                                          *server, "requestVotingCredentialsFromLot");
  result.lotResponse = co_await std::move(lotStep);
  if (!result.lotResponse.isOk("requestVotingCredentialsFromLot")) {
    result.lotOk = false;
    co_return result;
  }
  // A reply without a body map is read as an empty map and ends in kUnexpectedError below.
  const Value::Map body = result.lotResponse.bodyMap.value_or(Value::Map{});
  std::string error = kUnexpectedError;
  // The lot content wins over a rejection reason; a `Lot-Content~` that is present but not text
  // falls through to the `Rejection-Reason` branch.
  if (const Value* content = body.find("Lot-Content~"); content && content->isText()) {
    Credential credential = account->decryptCredentialFromLotContent(*server, content->asText());
    // Both participant id and credential are needed; with either missing, the credential's own
    // error, when it has one, replaces kUnexpectedError.
    if (credential.participantId && credential.credential) {
      result.lotOk = true;
      if (auto refusal = self->changeRefusal(saver.get())) {
        // Keys submitted now could not be stored: the participant's registered keys would be lost.
        Log::w(tag, "requestCredentialsFromLot: " + *refusal + kKeysNotStored);
        result.submissionOk = false;
        result.submissionResponse.setErrorMessage(*refusal + kKeysNotStored);
        co_return result;
      }
      // The credential, the response so far, the lot code, the saver and the client move into
      // keySubmission, whose result becomes this task's result.
      Task<CredentialResponse> submission =
          self->keySubmission(std::move(*credential.credential), std::move(result), event, std::move(lotCode),
                              server, *credential.participantId, std::move(saver), std::move(client));
      co_return co_await std::move(submission);
    }
    if (credential.error) error = *credential.error;
  } else if (const Value* reason = body.find("Rejection-Reason"); reason && !reason->isNull()) {
    // A reason that is no text is turned into its text form before trimming.
    error = SUtils::trim(reason->isText() ? reason->asText() : reason->toString());
  }
  result.lotResponse.setErrorMessage(error);
  result.lotOk = false;
  co_return result;
}

Task<CredentialResponse> Wallet::keySubmission(SecureBytes credential, CredentialResponse response,
                                               std::shared_ptr<VotingEvent> event, std::string lotCode,
                                               std::shared_ptr<ApiServer> server, std::string participantId,
                                               std::shared_ptr<WalletSaver> saver,
                                               std::shared_ptr<HttpClient> client) {
  auto self = shared_from_this();  // a lock may drop every other owner while we wait
  // Looked up without keyPairMustExists, so an event account without a wrapped Ed25519 key is
  // still re-keyed.
  std::shared_ptr<Account> existing = accountForEvent(*server, event->id);
  // Re-key a copy: the profile's account changes only once the server took the new keys.
  auto account = existing ? std::make_shared<Account>(*existing) : std::make_shared<Account>(Mode::event);
  account->userId = participantId;
  account->userIdEnc.reset();  // wrapped again for the new user id
  account->credential = std::move(credential);
  account->createNewKeys();
  if (account->mode == Mode::event) account->eventId = event->id;

  Task<ServerResponse> submission = account->submitIdToServer(server, client);
  response.submissionResponse = co_await std::move(submission);
  account->credential.reset();  // used; never kept
  if (!response.submissionResponse.isOk("keySubmission")) {
    response.submissionOk = false;
    co_return response;
  }
  // The profile may have been locked or another one opened while the server answered.
  if (auto refusal = self->changeRefusal(saver.get())) {
    Log::e(tag, "keySubmission: " + *refusal + kKeysNotStored);
    account->wipeSecrets();
    response.submissionResponse.setErrorMessage(*refusal + kKeysNotStored);
    response.submissionOk = false;
    co_return response;
  }
  // The lot code is set only after the server took the keys and the profile may still change.
  account->setLotCode(lotCode);
  bool stored = false;
  if (existing) {
    // The copy is wrapped with the current password units and then assigned over the listed
    // object, so every holder of that pointer sees the new keys; the working copy is dropped.
    stored =
        self->pwdBytes && account->encryptKeys(*self->pwdBytes) && account->encryptUserId(*self->pwdBytes);
    if (stored) {
      *existing = *account;  // the same object, listed once
      account = existing;
    }
  } else {
    // A new account goes through addAccount, which wraps its keys and lists it under the server
    // entry with matching public keys.
    stored = self->addAccount(server, account);
  }
  if (!stored) {
    Log::e(tag, "keySubmission: the new keys could not be stored in the profile");
    response.submissionResponse.setErrorMessage(kNotStored);
    response.submissionOk = false;
    co_return response;
  }
  if (saver) {
    // Keys put over an existing account's replace secrets: their earlier versions go.
    Task<bool> save = saver->saveWallet(
        self, existing ? WalletSaver::EarlierVersions::Erase : WalletSaver::EarlierVersions::MayStay);
    // A failed save is reported as kNotStored although the profile in memory already holds the new
    // keys.
    if (!co_await std::move(save)) {
      Log::e(tag, "keySubmission: the profile could not be saved");
      response.submissionResponse.setErrorMessage(kNotStored);
      response.submissionOk = false;
      co_return response;
    }
  }
  response.submissionOk = true;
  // On the existing-account path this is the listed object, not the working copy.
  response.account = account;
  co_return response;
}

}  // namespace zelvor
