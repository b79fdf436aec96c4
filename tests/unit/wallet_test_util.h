// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Profiles for the model tests: a fixed profile whose stored text is known byte for byte, and
// freshly keyed profiles for round trips.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/wallet.h"
#include "utils/clock.h"
#include "utils/crypt/utf16_units.h"

namespace zelvor::test {

inline Utf16Units units(const std::string& text) {
  return *utf16Units(text);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string fixturePath(const std::string& name) {
  return std::string(ZELVOR_TEST_DATA_DIR) + "/wallet/" + name;
}

inline DateTime at(int y, int mo, int d, int h, int mi, int s, int us) {
  return *DateTime::local(y, mo, d, h, mi, s, us);
}

// Fixes Clock::now() for the life of the object.
class FixedClock {
 public:
  explicit FixedClock(DateTime t) {
    Clock::setForTests([t] { return t; });
  }
  ~FixedClock() { Clock::setForTests(nullptr); }
};

inline const char* kServerKeys =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==";

// The profile of tests/data/wallet/profile_one_server.yaml, built field by field (wrapped values
// are placeholders: this profile is never unlocked).
inline std::shared_ptr<Wallet> fixedProfile() {
  auto w = std::make_shared<Wallet>();
  w->wallet = std::make_shared<Account>(Mode::wallet);
  w->wallet->privateKeyXEnc = std::string(128, 'x');
  w->wallet->privateKeyEdEnc = std::string(128, 'e');
  w->wallet->name = "Anna";
  w->wallet->dateC = at(2024, 3, 5, 14, 7, 0, 123456);
  w->wallet->dateU = at(2024, 3, 6, 9, 0, 1, 2000);
  auto server = std::make_shared<ApiServer>("https://vote.example.org:8443/api");
  server->shortCode = "ZV1";
  server->serverPublicKeys = kServerKeys;
  auto a = std::make_shared<Account>(Mode::event);
  std::string uid;
  for (int i = 0; i < 22; ++i) uid += "QUJD";
  a->userIdEnc = uid;
  a->privateKeyXEnc = std::string(124, 'a') + "Ag==";
  a->privateKeyEdEnc = std::string(124, 'b') + "Bg==";
  a->dateC = at(2024, 3, 6, 9, 0, 0, 500000);
  a->dateU = at(2024, 3, 6, 9, 0, 1, 2000);
  a->setLotCode("ABC-123");
  a->eventId = "17";
  a->votings = {"3"};
  server->accounts->push_back(a);
  w->servers.push_back(server);
  return w;
}

// A new profile with real keys wrapped with pwd, named name.
inline std::shared_ptr<Wallet> newProfile(const std::string& name, const Utf16Units& pwd) {
  auto w = std::make_shared<Wallet>();
  w->wallet = std::make_shared<Account>(Mode::wallet);
  w->wallet->name = name;
  w->wallet->createNewKeys();
  w->wallet->encryptKeys(pwd);
  w->pwdBytes = pwd;
  return w;
}

// A new event account with real keys on the server, added through Wallet::addAccount.
inline std::shared_ptr<Account> addEventAccount(Wallet& w, const std::shared_ptr<ApiServer>& server,
                                                const std::string& eventId, const std::string& userId) {
  auto a = std::make_shared<Account>(Mode::event);
  a->createNewKeys();
  a->eventId = eventId;
  a->userId = userId;
  w.addAccount(server, a);
  return a;
}

}  // namespace zelvor::test
