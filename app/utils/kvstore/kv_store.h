// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Embedded key-value store: one append-only data file per named store, an exclusive lock
// file, an in-memory index, and compaction through a compaction file. The frame format is in
// kv_format.h. Files of store "name" (lower-cased) in its folder:
//   name.zdb    data file
//   name.zdbc   compaction file (exists only while compacting)
//   name.lock   held with flock(LOCK_EX) while the store is open
// Everything runs on the UI thread; the process-wide table of open stores is guarded anyway.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/kvstore/kv_cipher.h"
#include "utils/kvstore/kv_format.h"
#include "utils/value/value.h"

namespace zelvor {

class KvStore {
 public:
  static constexpr const char* kDataExtension = ".zdb";
  static constexpr const char* kCompactionExtension = ".zdbc";
  static constexpr const char* kLockExtension = ".lock";

  // Sets the folder used when open() is given none (start-up sets the documents folder).
  static void init(std::filesystem::path defaultFolder);
  static std::optional<std::filesystem::path> defaultFolder();

  // Opens the store name (case-insensitive) in folder, or in the default folder. With a
  // cipher the store is encrypted. Returns the already open instance when this process has
  // the store open (nullptr if that one was opened with another cipher). nullptr when there
  // is no folder, a file cannot be made, or another process holds the lock.
  static std::shared_ptr<KvStore> open(std::string_view name,
                                       std::optional<std::filesystem::path> folder = std::nullopt,
                                       std::shared_ptr<const KvCipher> cipher = nullptr);

  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  const std::string& name() const { return name_; }
  const std::filesystem::path& path() const { return dataPath_; }
  bool isOpen() const { return fd_ >= 0; }
  bool isEncrypted() const { return cipher_ != nullptr; }

  // Reads from memory. A key held by a frame of a kind the application does not read
  // (lists, maps, stored objects) reads as absent but is kept in the file.
  std::optional<Value> get(std::string_view key) const;
  bool containsKey(std::string_view key) const;
  // Text keys in sorted order, readable values only.
  std::vector<std::string> keys() const;
  std::vector<Value> values() const;
  size_t size() const { return index_.size(); }
  // Grows with every change of the contents in memory (put, remove, load, close): a reader that
  // keeps what it derived from values() compares it to know when to read again.
  uint64_t changeCount() const { return changeCount_; }

  // Appends one frame and updates the index. False (nothing written) for a key longer than
  // 255 bytes, a list or map value, a closed store, or a failed write.
  bool put(std::string_view key, const Value& value);
  // Appends a deletion frame when the key is present.
  bool remove(std::string_view key);
  // Forces the data file to disk (fsync).
  bool flush();
  // Rewrites the data file with the live frames only, through the compaction file: one read
  // of the data file and one write of the compaction file.
  bool compact();
  // Compacts when frames no longer read (replaced or deleted) make up more than half of the
  // data file, and at least kCompactMinDeadBytes: the file then never grows beyond about twice
  // its live bytes, and each appended byte is rewritten at most once more on average. True
  // when nothing was needed or the compaction succeeded. Callers that must not leave an old
  // value in the file (a deletion of private data) call compact() instead.
  bool compactIfWorthwhile();
  static constexpr uint64_t kCompactMinDeadBytes = 4096;
  // Bytes of the data file held by frames that are no longer read.
  uint64_t deadBytes() const { return fileSize_ - liveBytes_; }
  // Releases the files and the lock and forgets the store (reopening reads the file again).
  void close();

  // Byte offset and length of the live frame of a key (tests, benchmarks).
  std::optional<std::pair<uint64_t, uint32_t>> frameOf(std::string_view key) const;

  // Test hook: called at each compaction step ("written", "renamed"); returning true stops
  // the compaction there as if the process had died, leaving the files as they are.
  static std::function<bool(std::string_view step)>& compactionFaultForTests();

 private:
  struct Entry {
    uint64_t offset = 0;
    uint32_t length = 0;
    bool opaque = false;
    // The value is decoded from image_ on reading (plain stores); else it is held in value.
    bool inImage = false;
    Value value;
  };

  KvStore() = default;
  bool openFiles(const std::filesystem::path& folder);
  bool load();
  bool saveDamagedTail(const uint8_t* bytes, size_t size, size_t from);
  // The entries in key order (what keys() and values() list).
  std::vector<std::pair<const kvformat::Key*, const Entry*>> sortedEntries() const;
  bool append(const kvformat::Key& key, const Value* value);
  bool fsyncFolder() const;
  void releaseFiles();

  std::string name_;
  std::filesystem::path folder_;
  std::filesystem::path dataPath_;
  std::filesystem::path compactionPath_;
  std::filesystem::path lockPath_;
  std::shared_ptr<const KvCipher> cipher_;
  uint32_t crcStart_ = 0;
  int fd_ = -1;
  int lockFd_ = -1;
  uint64_t fileSize_ = 0;
  uint64_t liveBytes_ = 0;
  // A plain store's data file as last read or written whole (open, compaction): entries whose
  // frame lies in it read their value from it instead of each holding a copy.
  std::unique_ptr<uint8_t[]> image_;
  // Bytes of image_; while it equals fileSize_ the image is the whole data file.
  uint64_t imageSize_ = 0;
  std::unordered_map<kvformat::Key, Entry, kvformat::KeyHash> index_;
  uint64_t changeCount_ = 0;
};

}  // namespace zelvor
