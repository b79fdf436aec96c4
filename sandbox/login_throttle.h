// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Slows down password guessing at the key service's login: failed logins are counted per user
// name and per client address. kNameFailures failures of one name (kAddressFailures from one
// address) lock that name (address) for kFirstLock; every further lock of it doubles the time,
// up to kLongestLock. While locked, no password is checked at all. A successful login clears
// its name's count (not the address's, so that one known login does not reset the guessing of
// others). Names and addresses are counted whether the login exists or not, so a lock tells
// nothing about which names exist. Memory stays bounded: entries quiet for a day are
// forgotten, and at most kMaxEntries of each kind are kept.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zelvor::sandbox {

class LoginThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int kNameFailures = 5;
  static constexpr int kAddressFailures = 20;
  static constexpr std::chrono::seconds kFirstLock{30};
  static constexpr std::chrono::seconds kLongestLock{3600};
  static constexpr size_t kMaxEntries = 10000;

  // clock: the steady clock unless a test gives its own.
  explicit LoginThrottle(Clock clock = {});

  // How long the name or the address stays locked (the longer of the two); zero when a login
  // may be tried.
  std::chrono::seconds lockedFor(const std::string& name, const std::string& address);
  void failed(const std::string& name, const std::string& address);
  void succeeded(const std::string& name);

 private:
  struct Entry {
    int failures = 0;
    int locks = 0;
    std::chrono::steady_clock::time_point lockedUntil;
    std::chrono::steady_clock::time_point lastSeen;
  };
  using Table = std::map<std::string, Entry>;

  void count(Table& table, const std::string& key, int threshold, std::chrono::steady_clock::time_point now);
  std::chrono::seconds remaining(const Table& table, const std::string& key,
                                 std::chrono::steady_clock::time_point now) const;
  static void forgetQuiet(Table& table, std::chrono::steady_clock::time_point now);
  static std::string keyOf(const std::string& text);

  Clock clock_;
  std::mutex mutex_;
  Table names_;
  Table addresses_;
};

}  // namespace zelvor::sandbox
