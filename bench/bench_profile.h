// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile as the benchmarks use it: real keys, wrapped with the password, and `accounts`
// event accounts on one server, each with its own keys and lot code.
#include <memory>
#include <string>

#include "objects/api_server.h"
#include "objects/wallet.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"

namespace zelvor::bench {

inline std::shared_ptr<Wallet> benchProfile(const Utf16Units& pwd, int accounts, bool voted) {
  auto w = std::make_shared<Wallet>();
  w->wallet = std::make_shared<Account>(Mode::wallet);
  w->wallet->name = "Bench";
  w->wallet->createNewKeys();
  w->wallet->encryptKeys(pwd);
  w->pwdBytes = pwd;
  auto x = MyEcCrypt::createKeyPairX();
  auto ed = MyEcCrypt::createKeyPairEd();
  auto server = std::make_shared<ApiServer>("https://127.0.0.1:8443");
  server->serverPublicKeys = MyEcCrypt::concatPublicKeys(ed->publicKey, x->publicKey);
  for (int i = 0; i < accounts; ++i) {
    auto a = std::make_shared<Account>(Mode::event);
    a->createNewKeys();
    a->eventId = std::to_string(i);
    a->userId = "participant-" + std::to_string(i);
    a->setLotCode("LOT-" + std::to_string(i));
    if (voted) a->saveVoted("1");
    w->addAccount(server, a);
  }
  return w;
}

}  // namespace zelvor::bench
