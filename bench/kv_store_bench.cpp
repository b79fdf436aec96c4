// SPDX-License-Identifier: GPL-3.0-or-later
// Store figures beside raw file baselines of the same bytes:
//   open of 10,000 entries      vs  reading the data file raw
//   put + flush of one profile  vs  write + fsync of the same frame bytes raw
//   compaction of 1,000 entries vs  write + fsync of the live bytes raw
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "utils/kvstore/kv_store.h"

namespace fs = std::filesystem;
using zelvor::KvStore;
using zelvor::Value;

namespace {

// Creates a fresh folder under /tmp with mkdtemp and returns a path one level below it, which is
// not created here. Callers remove the whole mkdtemp folder through parent_path(), and the raw
// write baseline creates the subfolder itself.
fs::path benchFolder(const std::string& name) {
  char tmpl[] = "/tmp/zelvor-bench-XXXXXX";
  fs::path root = mkdtemp(tmpl);
  return root / name;
}

// For i = 1 the text is the 27-character header, one digit, a newline and 900 'x', which makes 929
// bytes. The number makes each stored value differ.
std::string profileText(int i) {
  // About the size of a stored profile with one server.
  return "WALLET:\n  NAME: Teilnehmer " + std::to_string(i) + "\n" + std::string(900, 'x');
}

// Writes keys "k0", "k1", ... once each, then flushes and closes, so the timed code starts from a
// store that is already on disk.
fs::path makeStoreWith(int entries, const std::string& name) {
  fs::path folder = benchFolder(name);
  auto store = KvStore::open(name, folder);
  for (int i = 0; i < entries; ++i) store->put("k" + std::to_string(i), Value(profileText(i)));
  store->flush();
  store->close();
  return folder;
}

std::vector<char> readAll(const fs::path& p) {
  std::vector<char> bytes(fs::file_size(p));
  std::ifstream in(p, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Appends with O_APPEND and fsyncs before closing. A file that fails to open is skipped silently,
// so the baseline then measures no write.
void writeAndSync(const fs::path& p, const std::vector<char>& bytes) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  if (::write(fd, bytes.data(), bytes.size()) < 0) benchmark::DoNotOptimize(fd);
  ::fsync(fd);
  ::close(fd);
}

// Each iteration opens and closes the store, so every open reads the 10,000 entries from disk
// again.
void BM_OpenStore10k(benchmark::State& state) {
  const fs::path folder = makeStoreWith(10000, "openbench");
  for (auto _ : state) {
    auto store = KvStore::open("openbench", folder);
    benchmark::DoNotOptimize(store->size());
    store->close();
  }
  fs::remove_all(folder.parent_path());
}
BENCHMARK(BM_OpenStore10k)->Unit(benchmark::kMillisecond);

void BM_Baseline_ReadFileRaw10k(benchmark::State& state) {
  const fs::path folder = makeStoreWith(10000, "rawread");
  // The data file's name is the store name plus KvStore::kDataExtension. The raw read takes that
  // one file whole in each iteration.
  const fs::path data = folder / ("rawread" + std::string(KvStore::kDataExtension));
  for (auto _ : state) benchmark::DoNotOptimize(readAll(data).size());
  fs::remove_all(folder.parent_path());
}
BENCHMARK(BM_Baseline_ReadFileRaw10k)->Unit(benchmark::kMillisecond);

// The store is opened once, outside the loop. Every iteration puts the same key and value again
// and flushes.
void BM_PutFlush(benchmark::State& state) {
  const fs::path folder = benchFolder("putbench");
  auto store = KvStore::open("putbench", folder);
  const Value text(profileText(1));
  for (auto _ : state) {
    store->put("profile", text);
    store->flush();
  }
  store->close();
  fs::remove_all(folder.parent_path());
}
BENCHMARK(BM_PutFlush)->Unit(benchmark::kMicrosecond);

void BM_Baseline_WriteFsyncRaw(benchmark::State& state) {
  const fs::path folder = benchFolder("rawwrite");
  fs::create_directories(folder);
  // Only the buffer's size counts for this baseline; its bytes are all 'x'.
  const std::vector<char> frame(profileText(1).size() + 20, 'x');
  // With O_APPEND the file grows by one buffer each iteration rather than being overwritten.
  for (auto _ : state) writeAndSync(folder / "raw.bin", frame);
  fs::remove_all(folder.parent_path());
}
BENCHMARK(BM_Baseline_WriteFsyncRaw)->Unit(benchmark::kMicrosecond);

void BM_Compact1k(benchmark::State& state) {
  const fs::path folder = makeStoreWith(1000, "compactbench");
  auto store = KvStore::open("compactbench", folder);
  // The store is opened once, so every iteration compacts the same store that makeStoreWith filled
  // with 1,000 keys.
  for (auto _ : state) benchmark::DoNotOptimize(store->compact());
  store->close();
  fs::remove_all(folder.parent_path());
}
BENCHMARK(BM_Compact1k)->Unit(benchmark::kMillisecond);

void BM_Baseline_RewriteRaw1k(benchmark::State& state) {
  const fs::path folder = makeStoreWith(1000, "rawcompact");
  const std::vector<char> bytes = readAll(folder / ("rawcompact" + std::string(KvStore::kDataExtension)));
  for (auto _ : state) {
    // Removing the file first makes each append start from an empty file, so every iteration
    // writes the whole byte set once, as a rewrite.
    fs::remove(folder / "raw.bin");
    writeAndSync(folder / "raw.bin", bytes);
  }
  fs::remove_all(folder.parent_path());
}
BENCHMARK(BM_Baseline_RewriteRaw1k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
