#include "objects/wallet.h"

#include "utils/clock.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {

std::shared_ptr<Wallet> Wallet::fromYaml(std::string_view text) {
  auto result = std::make_shared<Wallet>();
  const Value::Map map = YamlConverter::toMap(text);
  const Value* own = map.find(kWallet);
  if (own && own->isMap()) {
    std::string error;
    result->wallet = Account::fromMap(own->asMap(), &error);
    if (!result->wallet) Log::e(tag, "fromYaml error: " + error);
  } else if (!map.empty()) {
    Log::e(tag, std::string("fromYaml error: no ") + kWallet + " map");
  }
  if (!result->wallet) return nullptr;

  const Value* servers = map.find(kServer);
  if (servers && servers->isList()) {
    for (const Value& item : servers->asList()) {
      std::string error;
      auto server = ApiServer::fromWalletMap(item, &error);
      if (!server) {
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
    for (const auto& account : *server->accounts) {
      Log::d(tag, "decryptAccount for " + account->userIdEnc.value_or("null"));
      account->decryptKeys(pwd);
    }
  }
  return true;
}

std::shared_ptr<ApiServer> Wallet::getServerByUrl(std::string_view url) const {
  if (SUtils::trim(url).empty()) return nullptr;
  for (const auto& server : servers) {
    if (server->serverUrl == url) return server;
  }
  return nullptr;
}

bool Wallet::addServer(std::shared_ptr<ApiServer> server) {
  if (!server) return false;
  for (const auto& listed : servers) {
    if (listed->serverUrl == server->serverUrl) return false;
  }
  servers.push_back(std::move(server));
  updateWalletDateU();
  return true;
}

bool Wallet::addAccount(const std::shared_ptr<ApiServer>& server, const std::shared_ptr<Account>& account) {
  if (!server || !account) return false;
  if (!pwdBytes) {
    Log::e(tag, "addAccount error: the profile is locked");
    return false;
  }
  if (!account->encryptKeys(*pwdBytes)) return false;
  addServer(server);
  for (const auto& listed : servers) {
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
  if (!wallet || !wallet->keyPairX) return std::nullopt;
  return wallet->keyPairX->privateKey;
}

std::optional<SecureBytes> Wallet::pwdForStringsHashed() const {
  auto key = pwdForStrings();
  if (!key) return std::nullopt;
  return crypto::sha256Secret(*key);
}

void Wallet::wipeSecrets() {
  pwdBytes.reset();
  if (wallet) wallet->wipeSecrets();
  for (const auto& server : servers) {
    for (const auto& account : *server->accounts) {
      if (account) account->wipeSecrets();
    }
  }
}

}  // namespace zelvor
