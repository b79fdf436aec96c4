// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/kvstore/kv_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {

namespace {

constexpr const char* kTag = "KvStore";

// A process-wide registry of open stores keyed by normalized absolute path, so one file is served
// by one KvStore; every access holds the mutex.
struct OpenStores {
  std::mutex mutex;
  std::optional<fs::path> defaultFolder;
  std::unordered_map<std::string, std::shared_ptr<KvStore>> byPath;
};

OpenStores& openStores() {
  static OpenStores stores;
  return stores;
}

// Names are lowercased, so names differing only in ASCII case share the same files and the same
// registry entry.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string errnoText() {
  return std::strerror(errno);
}

// Positional writes in a loop cover short writes and EINTR without moving the descriptor's file
// offset; any other error returns false with errno set.
bool writeAll(int fd, const uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Reads up to size bytes at offset; returns how many were read (short at the end of file).
ssize_t readAll(int fd, uint8_t* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Two plain stores match; a plain store and an encrypted one never do.
bool sameCipher(const KvCipher* a, const KvCipher* b) {
  if (!a || !b) return a == b;
  return a->sameKey(*b);
}

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  // A UTC stamp such as 20240102T030405Z fits easily in 32 bytes and makes the damaged-tail file
  // names sort by time.
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

}  // namespace

void KvStore::init(fs::path defaultFolder) {
  auto& stores = openStores();
  std::lock_guard lock(stores.mutex);
  stores.defaultFolder = std::move(defaultFolder);
}

std::optional<fs::path> KvStore::defaultFolder() {
  auto& stores = openStores();
  std::lock_guard lock(stores.mutex);
  return stores.defaultFolder;
}

// A test hook: when set and it returns true for a step name ("written" or "renamed"), compaction
// stops at that step, leaving the files as they would be after a crash there.
std::function<bool(std::string_view)>& KvStore::compactionFaultForTests() {
  static std::function<bool(std::string_view)> hook;
  return hook;
}

std::shared_ptr<KvStore> KvStore::open(std::string_view name, std::optional<fs::path> folder,
                                       std::shared_ptr<const KvCipher> cipher) {
  auto& stores = openStores();
  std::lock_guard lock(stores.mutex);
  // A missing or empty folder falls back to the default folder set by init.
  if (!folder || folder->empty()) folder = stores.defaultFolder;
  if (!folder || folder->empty()) {
    Log::w(kTag, "open " + std::string(name) + ": no folder given and no default folder set");
    return nullptr;
  }
  const std::string lower = lowerAscii(name);
  // Rejecting '/', "." and ".." keeps the store's files inside the chosen folder.
  if (lower.empty() || lower.find('/') != std::string::npos || lower == "." || lower == "..") {
    Log::w(kTag, "open: invalid store name");
    return nullptr;
  }
  std::error_code ec;
  // An absolute, normalized path lets different spellings of the same folder reach the same
  // registry entry; if absolute() fails, the normalized path as given is used instead.
  fs::path dir = fs::absolute(*folder, ec).lexically_normal();
  if (ec) dir = folder->lexically_normal();
  const std::string id = (dir / lower).string();
  if (auto it = stores.byPath.find(id); it != stores.byPath.end()) {
    // An existing instance is handed out only to a caller using the same encryption key; otherwise
    // open fails rather than returning values under another key.
    if (!sameCipher(it->second->cipher_.get(), cipher.get())) {
      Log::w(kTag, "open " + lower + ": already open with another encryption");
      return nullptr;
    }
    return it->second;
  }
  std::shared_ptr<KvStore> store(new KvStore());
  store->name_ = lower;
  store->cipher_ = std::move(cipher);
  if (store->cipher_) store->crcStart_ = store->cipher_->crcStart();
  // On failure releaseFiles closes any descriptor already opened, which also drops the flock, so a
  // later open can try again.
  if (!store->openFiles(dir) || !store->load()) {
    store->releaseFiles();
    return nullptr;
  }
  // The store is registered only after its files are opened and loaded.
  stores.byPath.emplace(id, store);
  return store;
}

KvStore::~KvStore() {
  if (fd_ >= 0) ::close(fd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool KvStore::openFiles(const fs::path& folder) {
  folder_ = folder;
  dataPath_ = folder / (name_ + kDataExtension);
  compactionPath_ = folder / (name_ + kCompactionExtension);
  lockPath_ = folder / (name_ + kLockExtension);

  std::error_code ec;
  fs::create_directories(folder, ec);
  // fs::exists and fs::is_directory also catch a path that exists but is not a folder.
  if (ec || !fs::is_directory(folder)) {
    Log::w(kTag, "cannot create folder " + folder.string() + ": " + ec.message());
    return false;
  }
  // The lock comes first, so that a running instance's compaction file is never touched.
  lockFd_ = ::open(lockPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    Log::w(kTag, "cannot open lock file " + lockPath_.string() + ": " + errnoText());
    return false;
  }
  // LOCK_NB makes open fail at once when another process holds the lock instead of waiting; the
  // flock stays held for as long as lockFd_ is open.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    Log::w(kTag, "store " + name_ + " is locked by another process (" + errnoText() + ")");
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  const bool hasData = fs::exists(dataPath_, ec);
  const bool hasCompaction = fs::exists(compactionPath_, ec);
  // With both files present, the rename that ends a compaction never happened, so the data file is
  // still current and the compaction file is dropped.
  if (hasData && hasCompaction) {
    Log::w(kTag, "removing left-over compaction file of " + name_);
    fs::remove(compactionPath_, ec);
  } else if (!hasData && hasCompaction) {
    Log::w(kTag, "completing an interrupted compaction of " + name_);
    // With only the compaction file present, it becomes the data file, and the folder is synced so
    // the rename survives a crash.
    if (::rename(compactionPath_.c_str(), dataPath_.c_str()) != 0) {
      Log::w(kTag, "cannot rename compaction file of " + name_ + ": " + errnoText());
      return false;
    }
    fsyncFolder();
  }
  fd_ = ::open(dataPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    Log::w(kTag, "cannot open data file " + dataPath_.string() + ": " + errnoText());
    return false;
  }
  // A newly created data file needs its folder entry synced to survive a crash.
  if (!hasData && !hasCompaction) fsyncFolder();
  return true;
}

bool KvStore::load() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Log::w(kTag, "cannot stat " + dataPath_.string() + ": " + errnoText());
    return false;
  }
  // Read into memory that is not cleared first: every byte kept is overwritten by the read.
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(st.st_size));
  // A short read is accepted; scan treats whatever was read as the whole file.
  const ssize_t n = readAll(fd_, bytes.get(), static_cast<size_t>(st.st_size), 0);
  if (n < 0) {
    Log::w(kTag, "cannot read " + dataPath_.string() + ": " + errnoText());
    return false;
  }
  const size_t size = static_cast<size_t>(n);
  // A plain store only checks values here and keeps the file image to decode from on demand; an
  // encrypted store decodes every value now.
  const auto mode = cipher_ ? kvformat::ScanMode::DecodeValues : kvformat::ScanMode::CheckValues;
  auto result = kvformat::scan(kvformat::ByteView(bytes.get(), size), crcStart_, cipher_.get(), mode);
  index_.clear();
  // Bumping changeCount_ marks the index as replaced.
  ++changeCount_;
  index_.reserve(result.frames.size());
  liveBytes_ = 0;
  for (auto& f : result.frames) {
    // A deletion removes the earlier frame of its key from the live bytes, and the deletion frame
    // itself is never counted as live.
    if (f.status == kvformat::ValueStatus::Deletion) {
      if (auto it = index_.find(f.key); it != index_.end()) {
        liveBytes_ -= it->second.length;
        index_.erase(it);
      }
      continue;
    }
    // The fields are offset, length, opaque, inImage (true only for a plain store, whose value is
    // read from the image) and the value scanned.
    Entry entry{f.offset, f.length, f.status == kvformat::ValueStatus::Opaque, !cipher_, std::move(f.value)};
    auto [it, added] = index_.try_emplace(std::move(f.key));
    // A key written again makes its older frame dead; with frames of 20 and then 24 bytes for one
    // key, liveBytes_ is 24 and 20 bytes are dead.
    if (!added) liveBytes_ -= it->second.length;
    liveBytes_ += entry.length;
    it->second = std::move(entry);
  }
  fileSize_ = result.goodEnd;
  if (result.goodEnd < size) {
    // The damaged tail is copied aside before the file is cut back; if the copy fails the store is
    // not opened and the data file stays as it was.
    if (!saveDamagedTail(bytes.get(), size, result.goodEnd)) return false;
    // The fsync makes the cut durable, so a later append at goodEnd does not sit behind stale
    // bytes after a crash.
    if (::ftruncate(fd_, static_cast<off_t>(result.goodEnd)) != 0 || ::fsync(fd_) != 0) {
      Log::w(kTag, "cannot cut back " + dataPath_.string() + ": " + errnoText());
      return false;
    }
  }
  // An encrypted store holds its decoded values; its file bytes are not needed.
  if (!cipher_) {
    image_ = std::move(bytes);
    // The image covers only the accepted frames, even though the buffer also held the cut tail.
    imageSize_ = result.goodEnd;
  }
  return true;
}

bool KvStore::saveDamagedTail(const uint8_t* bytes, size_t size, size_t from) {
  const std::string base = dataPath_.string() + ".damaged-" + utcStamp();
  std::string side = base;
  int fd = -1;
  // O_EXCL never overwrites an earlier damaged file; it tries the base name and then -1 to -999,
  // and stops at the first error other than EEXIST.
  for (int i = 1; i < 1000; ++i) {
    fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
    side = base + "-" + std::to_string(i);
  }
  if (fd < 0) {
    Log::e(kTag, "cannot save the damaged part of " + dataPath_.string() + ": " + errnoText() +
                     "; the store is not opened");
    return false;
  }
  // The tail is written from offset 0 of the new file and synced before the data file is cut back.
  const bool ok = writeAll(fd, bytes + from, size - from, 0) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    Log::e(kTag, "cannot save the damaged part of " + dataPath_.string() + "; the store is not opened");
    return false;
  }
  fsyncFolder();
  Log::w(kTag, "data file " + dataPath_.string() + " was damaged at byte " + std::to_string(from) + "; " +
                   std::to_string(size - from) + " bytes from there were moved to " + side);
  return true;
}

bool KvStore::fsyncFolder() const {
  // Syncing the folder makes file creations and renames inside it durable.
  const int dfd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool ok = ::fsync(dfd) == 0;
  ::close(dfd);
  return ok;
}

void KvStore::close() {
  {
    auto& stores = openStores();
    std::lock_guard lock(stores.mutex);
    // Only this instance's entry is removed; other holders of the shared_ptr keep an object that
    // is closed, whose writes fail and whose index is empty.
    for (auto it = stores.byPath.begin(); it != stores.byPath.end(); ++it) {
      if (it->second.get() == this) {
        stores.byPath.erase(it);
        break;
      }
    }
  }
  releaseFiles();
}

void KvStore::releaseFiles() {
  if (fd_ >= 0) ::close(fd_);
  if (lockFd_ >= 0) ::close(lockFd_);
  fd_ = -1;
  lockFd_ = -1;
  // Clearing the index makes get, keys and containsKey report nothing after close.
  index_.clear();
  ++changeCount_;
  image_.reset();
  imageSize_ = 0;
  liveBytes_ = 0;
}

std::optional<Value> KvStore::get(std::string_view key) const {
  auto it = index_.find(kvformat::Key::ofText(key));
  // Opaque entries stay in the index for compaction, but they are hidden from readers.
  if (it == index_.end() || it->second.opaque) return std::nullopt;
  const Entry& e = it->second;
  // Encrypted entries and values written since the last load or compaction hold their value
  // directly.
  if (!e.inImage) return e.value;
  // The frame was checked when it was read; its value field follows the length and the key.
  const size_t valueAt = 4 + it->first.encodedSize();
  return kvformat::decodeValue(kvformat::ByteView(image_.get() + e.offset + valueAt, e.length - 4 - valueAt),
                               nullptr);
}

bool KvStore::containsKey(std::string_view key) const {
  auto it = index_.find(kvformat::Key::ofText(key));
  return it != index_.end() && !it->second.opaque;
}

std::vector<std::pair<const kvformat::Key*, const KvStore::Entry*>> KvStore::sortedEntries() const {
  std::vector<std::pair<const kvformat::Key*, const Entry*>> out;
  out.reserve(index_.size());
  for (const auto& [k, e] : index_)
    if (!k.isInt && !e.opaque) out.emplace_back(&k, &e);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  return out;
}

std::vector<std::string> KvStore::keys() const {
  std::vector<std::string> out;
  for (const auto& [k, e] : sortedEntries()) out.push_back(k->text);
  return out;
}

std::vector<Value> KvStore::values() const {
  std::vector<Value> out;
  // Entries here are neither absent nor opaque, and their frames passed the value check, so get
  // yields a value.
  for (const auto& [k, e] : sortedEntries()) out.push_back(*get(k->text));
  return out;
}

std::optional<std::pair<uint64_t, uint32_t>> KvStore::frameOf(std::string_view key) const {
  auto it = index_.find(kvformat::Key::ofText(key));
  if (it == index_.end()) return std::nullopt;
  // Unlike get, this also reports opaque entries.
  return std::make_pair(it->second.offset, it->second.length);
}

bool KvStore::put(std::string_view key, const Value& value) {
  // The length is checked here so that the log names the reason; encodeFrame would fail on it
  // without saying why.
  if (key.size() > kvformat::kMaxTextKeyBytes) {
    Log::w(kTag, "put into " + name_ + ": key longer than 255 bytes");
    return false;
  }
  return append(kvformat::Key::ofText(key), &value);
}

bool KvStore::remove(std::string_view key) {
  const auto k = kvformat::Key::ofText(key);
  // Removing an absent key writes nothing and still succeeds.
  if (!index_.contains(k)) return true;
  return append(k, nullptr);
}

bool KvStore::append(const kvformat::Key& key, const Value* value) {
  if (fd_ < 0) {
    Log::w(kTag, "write to closed store " + name_);
    return false;
  }
  auto frame = kvformat::encodeFrame(key, value, crcStart_, cipher_.get());
  if (!frame) {
    Log::w(kTag, "put into " + name_ + ": value cannot be stored");
    return false;
  }
  // Writing at fileSize_ rather than at the end of the file overwrites any partial frame left by
  // an earlier failed write.
  if (!writeAll(fd_, frame->data(), frame->size(), static_cast<off_t>(fileSize_))) {
    Log::e(kTag, "write to " + dataPath_.string() + " failed: " + errnoText());
    // Cutting back to fileSize_ removes the partial frame, so the file still scans cleanly.
    if (::ftruncate(fd_, static_cast<off_t>(fileSize_)) != 0)
      Log::e(kTag, "cannot cut back " + dataPath_.string() + ": " + errnoText());
    return false;
  }
  // The index changes only after the whole frame is written, so a failed write leaves the store's
  // state unchanged.
  const uint64_t offset = fileSize_;
  fileSize_ += frame->size();
  auto it = index_.find(key);
  if (it != index_.end()) liveBytes_ -= it->second.length;
  if (value) {
    // The new frame is not in the image, so the entry keeps its own copy of the value (inImage
    // false), even in a plain store.
    Entry entry{offset, static_cast<uint32_t>(frame->size()), false, false, *value};
    liveBytes_ += entry.length;
    if (it != index_.end())
      it->second = std::move(entry);
    else
      index_.emplace(key, std::move(entry));
  } else if (it != index_.end()) {
    index_.erase(it);
  }
  ++changeCount_;
  return true;
}

bool KvStore::flush() {
  if (fd_ < 0) return false;
  // Appends are not synced on their own; durability comes only from this call or from compaction's
  // fsync.
  if (::fsync(fd_) != 0) {
    Log::e(kTag, "fsync of " + dataPath_.string() + " failed: " + errnoText());
    return false;
  }
  return true;
}

bool KvStore::compactIfWorthwhile() {
  if (fd_ < 0) return false;
  const uint64_t dead = deadBytes();
  // Compaction runs only when the dead bytes reach the minimum and also exceed the live bytes;
  // otherwise there is nothing to do, and that counts as success.
  if (dead < kCompactMinDeadBytes || dead <= liveBytes_) return true;
  return compact();
}

bool KvStore::compact() {
  if (fd_ < 0) return false;
  std::vector<Entry*> live;
  live.reserve(index_.size());
  // Every indexed entry is kept, opaque and integer keys included, so frames the application does
  // not read survive compaction.
  for (auto& [k, e] : index_) live.push_back(&e);
  // Sorting by offset keeps the file order, so the copied frames stay in the order they were
  // written.
  std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

  // O_TRUNC discards any compaction file left from an earlier attempt.
  const int cfd = ::open(compactionPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (cfd < 0) {
    Log::e(kTag, "cannot create compaction file of " + name_ + ": " + errnoText());
    return false;
  }
  // Abandoning removes only the compaction file; the data file and the index are untouched.
  auto abandon = [&](const std::string& why) {
    Log::e(kTag, "compaction of " + name_ + " failed: " + why);
    ::close(cfd);
    std::error_code ec;
    fs::remove(compactionPath_, ec);
    return false;
  };
  // One read of the data file (none when a plain store holds it whole in memory), the live
  // frames gathered in file order, one write. Without dead frames the file is written as it is.
  std::unique_ptr<uint8_t[]> read;
  const uint8_t* current = nullptr;
  uint64_t n = 0;
  // The image stands for the file only while the file still has the size the store gave it.
  struct stat st {};
  // Any change to the file's size outside this store makes the image unusable, so the file is read
  // again.
  const bool fileAsKnown = ::fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) == fileSize_;
  if (!cipher_ && image_ && imageSize_ == fileSize_ && fileAsKnown) {
    current = image_.get();
    n = imageSize_;
  } else {
    read = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(fileSize_));
    const ssize_t got = readAll(fd_, read.get(), static_cast<size_t>(fileSize_), 0);
    if (got < 0) return abandon("read error: " + errnoText());
    current = read.get();
    n = static_cast<uint64_t>(got);
  }
  std::unique_ptr<uint8_t[]> compacted;
  std::vector<uint64_t> newOffsets;
  newOffsets.reserve(live.size());
  uint64_t out = 0;
  // With no dead bytes and the image used, the image is written out as it is and no copy is made.
  const bool asItIs = liveBytes_ == fileSize_ && n == fileSize_ && current == image_.get();
  if (!asItIs) compacted = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(liveBytes_));
  for (const Entry* e : live) {
    // A frame lying beyond the bytes read, or more bytes than liveBytes_ predicted, stops the
    // compaction before any out-of-bounds copy.
    if (e->offset + e->length > n || out + e->length > liveBytes_) return abandon("unexpected end of file");
    if (!asItIs) std::memcpy(compacted.get() + out, current + e->offset, e->length);
    newOffsets.push_back(out);
    out += e->length;
  }
  // The read buffer is freed before the write, so at most one full copy of the file is held during
  // the write.
  read.reset();
  const uint8_t* bytes = asItIs ? image_.get() : compacted.get();
  if (!writeAll(cfd, bytes, static_cast<size_t>(out), 0)) return abandon("write error: " + errnoText());
  // The compaction file is synced before the rename, so the renamed file never lacks its content.
  if (::fsync(cfd) != 0) return abandon("fsync error: " + errnoText());

  auto& fault = compactionFaultForTests();
  // Stopping at "written" leaves both files on disk, and the next openFiles removes the compaction
  // file.
  if (fault && fault("written")) {
    ::close(cfd);
    return false;
  }
  // The rename replaces the data file in one step, so a crash leaves either the old file or the
  // new one.
  if (::rename(compactionPath_.c_str(), dataPath_.c_str()) != 0)
    return abandon("rename error: " + errnoText());
  if (fault && fault("renamed")) {
    ::close(cfd);
    return false;
  }
  if (!fsyncFolder()) Log::w(kTag, "fsync of folder " + folder_.string() + " failed: " + errnoText());

  // The compaction file descriptor now names the data file.
  ::close(fd_);
  // The old descriptor named the replaced file; from now on appends go to the new one.
  fd_ = cfd;
  fileSize_ = out;
  liveBytes_ = out;
  // newOffsets were filled in the same order as live, so index i matches.
  for (size_t i = 0; i < live.size(); ++i) live[i]->offset = newOffsets[i];
  // A plain store now reads every value from the bytes just written.
  if (!cipher_) {
    // When asItIs is true, image_ already holds exactly the bytes written.
    if (!asItIs) image_ = std::move(compacted);
    imageSize_ = out;
    for (Entry* e : live) {
      e->inImage = true;
      // Dropping the held values frees their memory; get now decodes them from the new image at
      // their new offsets.
      e->value = Value();
    }
  }
  return true;
}

}  // namespace zelvor
