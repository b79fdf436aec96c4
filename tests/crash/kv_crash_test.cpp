// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety of the key-value store: a writer process puts, removes, flushes and compacts
// in two stores (one plain, one encrypted) and reports through a pipe every flush and
// compaction after it returned; the driver kills it with SIGKILL at a random moment, reopens
// both stores and checks that each holds exactly the state after some prefix of the writer's
// operations, at least up to the last one reported durable: every flushed entry is back with
// its value, and nothing else is there.
//
// Usage: zelvor_kv_crash_test [ROUNDS] [SEED]   (defaults: 300 rounds, seed from the clock)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "utils/crypt/secure_bytes.h"
#include "utils/kvstore/aes_kv_cipher.h"
#include "utils/kvstore/kv_store.h"
#include "utils/log.h"

namespace fs = std::filesystem;
using namespace zelvor;

namespace {

constexpr int kStores = 2;  // 0 plain, 1 encrypted
constexpr const char* kStoreNames[kStores] = {"crashplain", "crashsecret"};
constexpr size_t kOpsPerRound = 3000;
constexpr int kKeys = 40;
// A kill follows up to this many durability reports of the writer, and then up to this much
// time (a few puts, or the middle of an fsync or a compaction).
constexpr uint64_t kMaxReportsBeforeKill = 6;
constexpr int kMaxKillDelayMicros = 3000;
// Stops starting rounds after this long, so a very slow machine still ends in time.
constexpr auto kTimeBudget = std::chrono::seconds(50);

enum class OpKind { Put, Remove, Flush, Compact };

struct Op {
  OpKind kind = OpKind::Put;
  int store = 0;
  std::string key;
  Value value;
};

using State = std::map<std::string, Value>;

// The writer's operations of one round, the same in the writer and the driver.
std::vector<Op> planRound(uint64_t seed, int round) {
  std::mt19937_64 rng(seed * 1000003u + static_cast<uint64_t>(round));
  std::vector<Op> ops(kOpsPerRound);
  for (size_t i = 0; i < ops.size(); ++i) {
    Op& op = ops[i];
    op.store = static_cast<int>(rng() % kStores);
    const auto roll = rng() % 100;
    op.kind = roll < 80   ? OpKind::Put
              : roll < 88 ? OpKind::Remove
              : roll < 98 ? OpKind::Flush
                          : OpKind::Compact;
    op.key = "k" + std::to_string(rng() % kKeys);
    if (op.kind != OpKind::Put) continue;
    const std::string tag = "r" + std::to_string(round) + "o" + std::to_string(i) + ":";
    switch (rng() % 5) {
      case 0:
        op.value = Value(static_cast<long long>(rng() % 2000000000000ULL) - 1000000000000LL);
        break;
      case 1:  // never integer-valued: such a double reads back as an integer
        op.value = Value(static_cast<double>(rng() % 1000000) / 7.0 + 0.5);
        break;
      case 2:
        op.value = Value(rng() % 2 == 0);
        break;
      case 3:
        op.value = Value();
        break;
      default:
        op.value = Value(tag + std::string(rng() % 600, static_cast<char>('a' + rng() % 26)) + " äöü");
        break;
    }
  }
  return ops;
}

std::shared_ptr<const KvCipher> testCipher() {
  static const std::shared_ptr<const KvCipher> cipher = AesKvCipher::create(SecureBytes(32, 0xC3));
  return cipher;
}

std::shared_ptr<KvStore> openStore(const fs::path& folder, int store) {
  return KvStore::open(kStoreNames[store], folder, store == 1 ? testCipher() : nullptr);
}

// One durability report: all operations before opsDone on that store are on disk.
struct Report {
  uint32_t store;
  uint32_t opsDone;
  uint32_t compaction;
};

[[noreturn]] void runWriter(const fs::path& folder, const std::vector<Op>& ops, int reportFd) {
  std::shared_ptr<KvStore> stores[kStores] = {openStore(folder, 0), openStore(folder, 1)};
  if (!stores[0] || !stores[1]) _exit(3);
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    KvStore& store = *stores[op.store];
    bool ok = true;
    bool durable = false;
    switch (op.kind) {
      case OpKind::Put:
        ok = store.put(op.key, op.value);
        break;
      case OpKind::Remove:
        ok = store.remove(op.key);
        break;
      case OpKind::Flush:
        ok = durable = store.flush();
        break;
      case OpKind::Compact:
        ok = durable = store.compact();
        break;
    }
    if (!ok) _exit(4);
    if (durable) {
      const Report r{static_cast<uint32_t>(op.store), static_cast<uint32_t>(i + 1),
                     op.kind == OpKind::Compact};
      if (::write(reportFd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(5);
    }
  }
  _exit(0);
}

void apply(State& state, const Op& op) {
  if (op.kind == OpKind::Put)
    state[op.key] = op.value;
  else if (op.kind == OpKind::Remove)
    state.erase(op.key);
}

bool sameState(const State& a, const State& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
    if (ia->first != ib->first || ia->second != ib->second) return false;
  return true;
}

std::optional<State> readStore(const fs::path& folder, int store) {
  auto s = openStore(folder, store);
  if (!s) return std::nullopt;
  State state;
  for (const auto& key : s->keys()) state[key] = *s->get(key);
  s->close();
  return state;
}

std::string describe(const State& s) {
  std::string out;
  for (const auto& [k, v] : s) out += " " + k + "=" + v.toString().substr(0, 40);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  const uint64_t seed =
      argc > 2 ? std::strtoull(argv[2], nullptr, 10)
               : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::printf("kv crash test: %d rounds, seed %llu\n", rounds, static_cast<unsigned long long>(seed));

  int damagedTails = 0;
  Log::setSink([&](Log::Level, const std::string& line) {
    if (line.find("was damaged at byte") != std::string::npos) ++damagedTails;
  });

  const char* tmpDir = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmpDir && *tmpDir ? tmpDir : "/tmp") + "/zelvor-kv-crash-XXXXXX";
  const char* base = ::mkdtemp(tmpl.data());
  if (!base) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder(base);
  std::mt19937_64 rng(seed);
  State known[kStores];
  int killed = 0, finished = 0, done = 0, failures = 0, durableReports = 0, compactions = 0;
  const auto start = std::chrono::steady_clock::now();

  for (int round = 0; round < rounds && failures == 0; ++round) {
    if (std::chrono::steady_clock::now() - start > kTimeBudget) {
      std::printf("time budget used up after %d rounds\n", round);
      break;
    }
    const std::vector<Op> ops = planRound(seed, round);
    int fds[2];
    if (::pipe(fds) != 0) {
      std::perror("pipe");
      return 1;
    }
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
      std::perror("fork");
      return 1;
    }
    if (pid == 0) {
      ::close(fds[0]);
      runWriter(folder, ops, fds[1]);
    }
    ::close(fds[1]);
    // The kill comes a short random moment after a random number of durability reports, so
    // that it lands anywhere in the writer's work however slow the disk is.
    uint32_t durable[kStores] = {0, 0};
    const auto readReport = [&]() {
      Report r{};
      if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) return false;
      if (r.store < kStores) durable[r.store] = std::max(durable[r.store], r.opsDone);
      ++durableReports;
      compactions += r.compaction ? 1 : 0;
      return true;
    };
    const auto reportsBeforeKill = rng() % (kMaxReportsBeforeKill + 1);
    for (uint64_t n = 0; n < reportsBeforeKill && readReport(); ++n) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % kMaxKillDelayMicros));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (readReport()) {
    }
    ::close(fds[0]);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++killed;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++finished;
    } else {
      std::printf("round %d: the writer failed (status %d)\n", round, status);
      ++failures;
      break;
    }

    for (int s = 0; s < kStores && failures == 0; ++s) {
      const auto found = readStore(folder, s);
      if (!found) {
        std::printf("round %d: store %s does not open after the kill\n", round, kStoreNames[s]);
        ++failures;
        break;
      }
      // The first prefix (from the last durable point on) whose state matches.
      State expected = known[s];
      size_t i = 0;
      for (; i < durable[s]; ++i)
        if (ops[i].store == s) apply(expected, ops[i]);
      bool match = sameState(expected, *found);
      for (; !match && i < ops.size(); ++i) {
        if (ops[i].store != s || (ops[i].kind != OpKind::Put && ops[i].kind != OpKind::Remove)) continue;
        apply(expected, ops[i]);
        match = sameState(expected, *found);
      }
      if (!match) {
        std::printf("round %d: store %s matches no state from operation %u on\n  found:%s\n", round,
                    kStoreNames[s], durable[s], describe(*found).c_str());
        ++failures;
        break;
      }
      known[s] = *found;
    }
    ++done;
  }

  std::error_code ec;
  fs::remove_all(folder, ec);
  std::printf(
      "%d rounds: %d writers killed, %d finished before the kill; %d flushes and %d compactions reported, "
      "%d damaged tails set aside; %d failures\n",
      done, killed, finished, durableReports - compactions, compactions, damagedTails, failures);
  return failures == 0 && done > 0 ? 0 : 1;
}
