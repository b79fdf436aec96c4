// SPDX-License-Identifier: GPL-3.0-or-later
#include "login_throttle.h"

#include <algorithm>

namespace zelvor::sandbox {

namespace {
// Quiet entries older than this are dropped, unless they are still locked.
constexpr auto kForgetAfter = std::chrono::hours(24);
// Keys are cut to 200 characters, so two long names that share their first 200 characters count as
// one.
constexpr size_t kMaxKeyLength = 200;
}  // namespace

LoginThrottle::LoginThrottle(Clock clock) : clock_(std::move(clock)) {
  // An empty clock falls back to the steady clock.
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

std::string LoginThrottle::keyOf(const std::string& text) {
  // A longer name is no login anyway; its prefix is enough to count it.
  return text.substr(0, kMaxKeyLength);
}

// Runs only before a new key is added. If the table is still at kMaxEntries after quiet entries
// are dropped, the least recently seen entry goes, even a locked one, so the insert that follows
// keeps the size at kMaxEntries or below.
void LoginThrottle::forgetQuiet(Table& table, std::chrono::steady_clock::time_point now) {
  for (auto it = table.begin(); it != table.end();) {
    const bool quiet = now - it->second.lastSeen > kForgetAfter && it->second.lockedUntil <= now;
    it = quiet ? table.erase(it) : std::next(it);
  }
  if (table.size() < kMaxEntries) return;
  auto oldest = std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
    return a.second.lastSeen < b.second.lastSeen;
  });
  table.erase(oldest);
}

std::chrono::seconds LoginThrottle::remaining(const Table& table, const std::string& key,
                                              std::chrono::steady_clock::time_point now) const {
  auto it = table.find(key);
  if (it == table.end() || it->second.lockedUntil <= now) return std::chrono::seconds(0);
  // Rounded up, so that a lock never shows as zero seconds.
  return std::chrono::ceil<std::chrono::seconds>(it->second.lockedUntil - now);
}

std::chrono::seconds LoginThrottle::lockedFor(const std::string& name, const std::string& address) {
  std::lock_guard guard(mutex_);
  const auto now = clock_();
  // The longer of the name's and the address's lock wins.
  return std::max(remaining(names_, keyOf(name), now), remaining(addresses_, keyOf(address), now));
}

void LoginThrottle::count(Table& table, const std::string& key, int threshold,
                          std::chrono::steady_clock::time_point now) {
  // Pruning scans the table only for a new key, so repeated failures of a known key cost no scan.
  if (!table.count(key)) forgetQuiet(table, now);
  Entry& e = table[key];
  e.lastSeen = now;
  if (++e.failures < threshold) return;
  // The count restarts after each lock, so another full threshold of failures is needed for the
  // next lock.
  e.failures = 0;
  // The lock lasts kFirstLock doubled once per earlier lock: 30, 60, 120, ... 1920 s. The seventh
  // doubling gives 3840 s, so from the eighth lock on it is capped at 3600 s. The shift is capped
  // at 16 so that 1 << doublings cannot grow without limit.
  const int doublings = std::min(e.locks, 16);
  e.locks++;
  e.lockedUntil = now + std::min<std::chrono::seconds>(kFirstLock * (1 << doublings), kLongestLock);
}

void LoginThrottle::failed(const std::string& name, const std::string& address) {
  std::lock_guard guard(mutex_);
  const auto now = clock_();
  count(names_, keyOf(name), kNameFailures, now);
  count(addresses_, keyOf(address), kAddressFailures, now);
}

void LoginThrottle::succeeded(const std::string& name) {
  std::lock_guard guard(mutex_);
  // Erasing the entry also drops its lock count, so a later lock of this name starts again at
  // kFirstLock.
  names_.erase(keyOf(name));
}

}  // namespace zelvor::sandbox
