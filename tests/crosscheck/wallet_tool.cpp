// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line access to stored profiles for the cross-check against an independent
// implementation. One JSON object on stdin, one on stdout. Only throwaway profiles made for
// the run pass through it.
//
//   write   in: {password, name, userId, eventId, lotCode}
//           out: {walletId, own, event, yaml}   (own/event: concatenated public keys)
//   unlock  in: {password, yaml}
//           out: {ok, walletId, own, name, servers: [{url, accounts: [{eventId, userId, keys,
//                 votings, lotCodeOk}]}]}
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "objects/wallet.h"
#include "tool_support.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"
#include "utils/log.h"

using namespace zelvor;
using json = nlohmann::json;

namespace {

Utf16Units password(const json& in) {
  return crosscheck::passwordUnits(in.at("password").get<std::string>());
}

json write(const json& in) {
  const auto pwd = password(in);
  auto w = std::make_shared<Wallet>();
  w->wallet = std::make_shared<Account>(Mode::wallet);
  w->wallet->name = in.at("name").get<std::string>();
  if (!w->wallet->createNewKeys() || !w->wallet->encryptKeys(pwd)) throw std::runtime_error("keys");
  w->pwdBytes = pwd;
  auto other = MyEcCrypt::createKeyPairX();
  auto otherEd = MyEcCrypt::createKeyPairEd();
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = MyEcCrypt::concatPublicKeys(otherEd->publicKey, other->publicKey);
  auto a = std::make_shared<Account>(Mode::event);
  a->createNewKeys();
  a->userId = in.at("userId").get<std::string>();
  a->eventId = in.at("eventId").get<std::string>();
  a->setLotCode(in.at("lotCode").get<std::string>());
  a->saveVoted("3");
  if (!w->addAccount(server, a)) throw std::runtime_error("addAccount");
  return {{"walletId", *w->walletId()},
          {"own", *w->wallet->publicKeysConcat()},
          {"event", *a->publicKeysConcat()},
          {"yaml", w->toYaml()}};
}

json unlock(const json& in) {
  auto w = Wallet::fromYaml(in.at("yaml").get<std::string>());
  if (!w) return {{"ok", false}, {"error", "no profile"}};
  const auto pwd = password(in);
  if (!w->decryptAccounts(pwd)) return {{"ok", false}, {"error", "wrong password"}};
  json servers = json::array();
  for (const auto& s : w->servers) {
    json accounts = json::array();
    for (const auto& a : *s->accounts) {
      a->decryptUserId(pwd);
      accounts.push_back(
          {{"eventId", a->eventId.value_or("")},
           {"userId", a->userId.value_or("")},
           {"keys", a->publicKeysConcat().value_or("")},
           {"votings", a->votings},
           {"lotCodeOk", in.contains("lotCode") && a->compareLotCode(in["lotCode"].get<std::string>())}});
    }
    servers.push_back({{"url", s->serverUrl}, {"accounts", accounts}});
  }
  return {{"ok", true},
          {"walletId", *w->walletId()},
          {"own", *w->wallet->publicKeysConcat()},
          {"name", w->wallet->name},
          {"servers", servers}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zelvor_wallet_tool write|unlock < json\n";
    return 2;
  }
  // Log lines go to stderr; stdout carries only the answer.
  Log::setSink([](Log::Level, const std::string& line) { std::cerr << line << "\n"; });
  try {
    const std::string cmd = argv[1];
    const json in = json::parse(std::string(std::istreambuf_iterator<char>(std::cin), {}));
    json out;
    if (cmd == "write")
      out = write(in);
    else if (cmd == "unlock")
      out = unlock(in);
    else
      throw std::runtime_error("unknown command");
    std::cout << out.dump() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
