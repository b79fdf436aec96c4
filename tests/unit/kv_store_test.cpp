// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/kvstore/kv_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lock_holder.h"
#include "test_support.h"
#include "utils/kvstore/kv_format.h"

namespace fs = std::filesystem;

namespace zelvor {
namespace {

using Bytes8 = std::vector<uint8_t>;

// Turns each pair of hex digits into one byte. A trailing single digit is ignored, and a non-hex
// pair makes std::stoi throw.
Bytes8 fromHex(std::string_view hex) {
  Bytes8 out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

Bytes8 readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes8(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes8& bytes) {
  // Truncates any existing file, so each write replaces the whole content.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One encoded frame for a text key. A null value gives a deletion frame, and crcStart seeds the
// checksum. The result is dereferenced unchecked, so callers pass only keys and values that can be
// encoded.
Bytes8 frame(std::string_view key, const Value* value, uint32_t crcStart = 0) {
  return *kvformat::encodeFrame(kvformat::Key::ofText(key), value, crcStart, nullptr);
}

Bytes8 concat(std::initializer_list<Bytes8> parts) {
  Bytes8 out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A frame around a hand-made body: sets the length field and appends a sound checksum.
Bytes8 sealed(std::string_view bodyHexAfterLength) {
  // Four placeholder bytes are filled in with the length below.
  Bytes8 f = concat({fromHex("00000000"), fromHex(bodyHexAfterLength)});
  // The length counts the whole frame: length field, body and the 4-byte checksum. A 4-byte body
  // gives 4 + 4 + 4 = 12.
  const uint32_t len = static_cast<uint32_t>(f.size() + 4);
  // The length is written least significant byte first.
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(len >> (8 * i));
  // The checksum covers the length field and the body, starting from 0, and is appended least
  // significant byte first.
  const uint32_t c = kvformat::crc32From(0, f);
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(c >> (8 * i)));
  return f;
}

// Copies the store sets aside carry ".damaged-" in their file name. Tests count these to see
// whether a cut tail was saved.
std::vector<fs::path> damagedCopies(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
  return out;
}

// Golden frames, checksums computed independently (Python zlib.crc32).
TEST(KvFormatTest, BoolTextAndDeletionFramesMatchGoldenBytes) {
  const Value yes(true);
  // Bool value frame for a text key, compared byte for byte with a reference.
  EXPECT_EQ(frame("AppBoxEnum.slowMachine", &yes), fromHex("22000000"
                                                           "0116"
                                                           "417070426f78456e756d2e736c6f774d616368696e65"
                                                           "0301"
                                                           "1d8d8e89"));
  const Value hi("hi");
  EXPECT_EQ(frame("k", &hi), fromHex("12000000"
                                     "01016b"
                                     "04"
                                     "02000000"
                                     "6869"
                                     "ddff9203"));
  // A deletion frame has no value part, so it is shorter than the text frame for the same key.
  EXPECT_EQ(frame("k", nullptr), fromHex("0b000000"
                                         "01016b"
                                         "2268d25d"));
}

TEST(KvFormatTest, Crc32KnownAnswerAndContinuation) {
  const std::string check = "123456789";
  const auto all = std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size());
  // The widely used CRC-32 check value for the ASCII digits "123456789".
  EXPECT_EQ(kvformat::crc32From(0, all), 0xCBF43926u);
  // Continuing from the CRC of a prefix gives the CRC of the whole.
  EXPECT_EQ(kvformat::crc32From(kvformat::crc32From(0, all.first(5)), all.subspan(5)), 0xCBF43926u);
  // A start value changes the checksum of a frame.
  const Value v(true);
  // Frames encoded from different checksum seeds must differ, so the seed really enters the
  // checksum.
  EXPECT_NE(frame("k", &v, 0), frame("k", &v, 0x12345678));
}

TEST(KvFormatTest, ValueKindsRoundTripAndForeignKindsAreKeptOpaque) {
  for (const Value& v :
       {Value(), Value(false), Value(42), Value(-7.25), Value("Grüße"), Value(std::string(300, 'x'))}) {
    // Every kind the application writes must encode, and must decode back to an equal value with
    // the opaque flag cleared.
    kvformat::ByteVector enc;
    ASSERT_TRUE(kvformat::encodeValue(v, enc));
    bool opaque = true;
    EXPECT_EQ(kvformat::decodeValue(enc, &opaque), v);
    EXPECT_FALSE(opaque);
  }
  kvformat::ByteVector enc;
  // Lists cannot be encoded, so encodeValue reports failure.
  EXPECT_FALSE(kvformat::encodeValue(Value(Value::List{Value(1)}), enc));
  bool opaque = false;
  // A kind the application does not read still decodes, as a value flagged opaque, instead of
  // failing.
  EXPECT_TRUE(kvformat::decodeValue(fromHex("0a00"), &opaque).has_value());
  EXPECT_TRUE(opaque);
  // Malformed encodings of the kinds the application reads.
  for (auto bad : {"0d", "ff", "0302", "030101", "01000000", "04ffffffff6869", "0403000000"})
    EXPECT_FALSE(kvformat::decodeValue(fromHex(bad), nullptr).has_value()) << bad;
}

// 255 bytes is the longest text key that encodes; one byte more is refused.
TEST(KvFormatTest, TextKeysLongerThan255BytesAreRejected) {
  kvformat::ByteVector out;
  EXPECT_TRUE(kvformat::encodeKey(kvformat::Key::ofText(std::string(255, 'a')), out));
  EXPECT_FALSE(kvformat::encodeKey(kvformat::Key::ofText(std::string(256, 'a')), out));
}

class KvStoreTest : public ::testing::Test {
 protected:
  // Clears the compaction fault hook, so that a test failing midway does not leave it set for the
  // next test.
  void TearDown() override { KvStore::compactionFaultForTests() = nullptr; }
  fs::path data(const std::string& name = "box") const {
    // Data file path for a store name; kDataExtension is the ".zdb" seen in the open test.
    return dir.path() / (name + KvStore::kDataExtension);
  }
  test::TempDir dir;
};

TEST_F(KvStoreTest, OpenCreatesFolderDataAndLockFilesWithLowerCaseNames) {
  const fs::path folder = dir.path() / "a" / "b";
  auto store = KvStore::open("walletsBox", folder);
  ASSERT_TRUE(store);
  // Names are lower-cased, for the store as well as for its data and lock files.
  EXPECT_EQ(store->name(), "walletsbox");
  EXPECT_TRUE(fs::exists(folder / "walletsbox.zdb"));
  EXPECT_TRUE(fs::exists(folder / "walletsbox.lock"));
  EXPECT_EQ(store->path(), folder / "walletsbox.zdb");
  // Same name in another spelling: the same open store.
  EXPECT_EQ(KvStore::open("WALLETSBOX", folder), store);
  store->close();
}

TEST_F(KvStoreTest, OpenWithoutAnyFolderFails) {
  // Without init there is no default folder, and opening without a folder fails with nullptr.
  ASSERT_FALSE(KvStore::defaultFolder());
  EXPECT_EQ(KvStore::open("box"), nullptr);
  KvStore::init(dir.path());
  auto store = KvStore::open("box");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->path(), data());
  store->close();
  // Resets the default folder so that later tests again start without one.
  KvStore::init({});
}

TEST_F(KvStoreTest, PutGetDeleteAndReopen) {
  auto store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->put("b", Value("zwei")));
  EXPECT_TRUE(store->put("a", Value(true)));
  EXPECT_TRUE(store->put("n", Value(12)));
  EXPECT_TRUE(store->put("r", Value(0.5)));
  EXPECT_TRUE(store->put("gone", Value("x")));
  EXPECT_TRUE(store->remove("gone"));
  // A 256-byte key and a list value are both refused and leave the store unchanged.
  EXPECT_FALSE(store->put(std::string(256, 'k'), Value(1)));
  EXPECT_FALSE(store->put("list", Value(Value::List{})));
  EXPECT_TRUE(store->flush());
  EXPECT_EQ(store->get("b"), Value("zwei"));
  EXPECT_FALSE(store->get("gone"));
  store->close();

  auto again = KvStore::open("box", dir.path());
  ASSERT_TRUE(again);
  // keys() lists the keys sorted. "gone" stays absent after reopening because its deletion frame
  // is replayed.
  EXPECT_EQ(again->keys(), (std::vector<std::string>{"a", "b", "n", "r"}));
  EXPECT_EQ(again->get("a"), Value(true));
  EXPECT_EQ(again->get("n"), Value(12));
  EXPECT_EQ(again->get("r"), Value(0.5));
  EXPECT_FALSE(again->get("gone"));
  again->close();
}

TEST_F(KvStoreTest, RepeatedPutAndDeletionLeaveOnlyLiveFramesAfterCompaction) {
  auto store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  const Value one("eins"), two("zwei"), keep(true);
  ASSERT_TRUE(store->put("k", one));
  ASSERT_TRUE(store->put("keep", keep));
  ASSERT_TRUE(store->put("k", two));
  ASSERT_TRUE(store->put("del", one));
  ASSERT_TRUE(store->remove("del"));
  // The deletion is a frame without a value.
  const Bytes8 before = readFile(data());
  const Bytes8 deletion = frame("del", nullptr);
  ASSERT_GE(before.size(), deletion.size());
  EXPECT_TRUE(
      std::equal(deletion.begin(), deletion.end(), before.end() - static_cast<long>(deletion.size())));

  ASSERT_TRUE(store->compact());
  // Live frames in their old file order, copied unchanged.
  EXPECT_EQ(readFile(data()), concat({frame("keep", &keep), frame("k", &two)}));
  // After compaction no compaction file is left next to the data file.
  EXPECT_FALSE(fs::exists(dir.path() / "box.zdbc"));
  // frameOf gives the frame's file offset and length; "keep" now starts at offset 0.
  EXPECT_EQ(store->frameOf("keep"), std::make_pair(uint64_t{0}, uint32_t(frame("keep", &keep).size())));
  // Appending after compaction continues at the new end, and reopening reads it all.
  ASSERT_TRUE(store->put("after", one));
  store->close();
  auto again = KvStore::open("box", dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get("k"), two);
  EXPECT_EQ(again->get("keep"), keep);
  EXPECT_EQ(again->get("after"), one);
  EXPECT_FALSE(again->get("del"));
  EXPECT_TRUE(damagedCopies(dir.path()).empty());
  again->close();
}

// The exact bytes a fixed series of writes leaves in a plain store, before and after
// compaction (recorded from the store before its reading and compaction were reworked), and
// the same contents read back from memory, after compaction and after reopening.
TEST_F(KvStoreTest, WritesAndCompactionGiveTheRecordedFileBytes) {
  const char* fresh =
      "2b000000010770726f66696c65041500000057414c4c45543a0a20204e414d453a20416e6e610afd59f10a18000000010563"
      "6f756e7401000000000000454032ec589b180000000105726174696f02000000000000e03faf0694dd100000000104666c61"
      "67030183576f5f0f00000001046e6f6e6500395b1dda2c000000010770726f66696c65041600000057414c4c45543a0a2020"
      "4e414d453a20c3846e6e650a3c3d9e210f0000000105636f756e74526c3e4d1800000001000409000000656d707479206b65"
      "793e437942";
  const char* compacted =
      "180000000105726174696f02000000000000e03faf0694dd100000000104666c6167030183576f5f0f00000001046e6f6e65"
      "00395b1dda2c000000010770726f66696c65041600000057414c4c45543a0a20204e414d453a20c3846e6e650a3c3d9e2118"
      "00000001000409000000656d707479206b65793e437942";
  // Listed in the order keys() must return: sorted, with the empty key first.
  const std::vector<std::pair<std::string, Value>> expected = {{"", Value("empty key")},
                                                               {"flag", Value(true)},
                                                               {"none", Value()},
                                                               {"profile", Value("WALLET:\n  NAME: Änne\n")},
                                                               {"ratio", Value(0.5)}};
  // Checks each value, the key order, that the removed "count" stays absent, and the entry count.
  auto readsExpected = [&](const KvStore& store) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : expected) {
      keys.push_back(k);
      EXPECT_EQ(store.get(k), v) << k;
    }
    EXPECT_EQ(store.keys(), keys);
    EXPECT_FALSE(store.get("count"));
    EXPECT_EQ(store.size(), expected.size());
  };

  auto store = KvStore::open("Golden", dir.path());
  ASSERT_TRUE(store);
  store->put("profile", Value("WALLET:\n  NAME: Anna\n"));
  store->put("count", Value(42));
  store->put("ratio", Value(0.5));
  store->put("flag", Value(true));
  store->put("none", Value());
  store->put("profile", Value("WALLET:\n  NAME: Änne\n"));
  store->remove("count");
  store->put("", Value("empty key"));
  ASSERT_TRUE(store->flush());
  // The store was opened as "Golden", but its file carries the lower-cased name.
  EXPECT_EQ(readFile(data("golden")), fromHex(fresh));
  readsExpected(*store);
  store->close();

  store = KvStore::open("golden", dir.path());
  ASSERT_TRUE(store);
  readsExpected(*store);
  ASSERT_TRUE(store->compact());
  EXPECT_EQ(readFile(data("golden")), fromHex(compacted));
  readsExpected(*store);
  // values() holds one entry per live key.
  EXPECT_EQ(store->values().size(), expected.size());
  // Without dead frames the store writes what it holds, unchanged.
  ASSERT_TRUE(store->compact());
  EXPECT_EQ(readFile(data("golden")), fromHex(compacted));
  readsExpected(*store);
  store->close();

  store = KvStore::open("golden", dir.path());
  ASSERT_TRUE(store);
  readsExpected(*store);
  store->close();
}

// Compaction on demand waits until replaced and deleted frames outweigh the live ones (and
// pass a floor); the live values stay readable throughout.
TEST_F(KvStoreTest, CompactionIfWorthwhileWaitsForTheDeadShare) {
  // Two large values, so that one replacement produces a sizeable dead share.
  auto store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  const Value big(std::string(3000, 'p'));
  const Value bigger(std::string(3100, 'q'));
  ASSERT_TRUE(store->put("profile", big));
  ASSERT_TRUE(store->put("other", Value(1)));
  EXPECT_EQ(store->deadBytes(), 0u);
  const auto fileSize = [&] { return fs::file_size(data()); };

  // One replacement: dead (about 3000) is under the floor and under the live bytes.
  ASSERT_TRUE(store->put("profile", bigger));
  uint64_t before = fileSize();
  // compactIfWorthwhile returns true even when it decides not to rewrite; only the file size shows
  // whether it did.
  ASSERT_TRUE(store->compactIfWorthwhile());
  EXPECT_EQ(fileSize(), before);
  // The replaced frame of 3000 text bytes now counts as dead.
  EXPECT_GT(store->deadBytes(), 2999u);
  // A second replacement: dead (about 6100) passes the floor and the live bytes (about 3000).
  ASSERT_TRUE(store->put("profile", big));
  before = fileSize();
  ASSERT_TRUE(store->compactIfWorthwhile());
  EXPECT_LT(fileSize(), before);
  EXPECT_EQ(store->deadBytes(), 0u);
  EXPECT_EQ(store->get("profile"), big);
  EXPECT_EQ(store->get("other"), Value(1));
  // Many small dead frames stay under the floor even when they outweigh the live bytes.
  ASSERT_TRUE(store->remove("profile"));
  ASSERT_TRUE(store->put("other", Value(2)));
  ASSERT_TRUE(store->put("other", Value(3)));
  // The small dead frames outweigh half the file, yet still stay under the floor.
  ASSERT_GT(store->deadBytes(), fileSize() / 2);
  before = fileSize();
  ASSERT_TRUE(store->compactIfWorthwhile());
  EXPECT_EQ(fileSize(), before);
  // compact() itself always rewrites.
  ASSERT_TRUE(store->compact());
  EXPECT_EQ(store->deadBytes(), 0u);
  const Value three(3);
  // After a full compaction only the last "other" frame remains.
  EXPECT_EQ(readFile(data()), frame("other", &three));
  store->close();
}

TEST_F(KvStoreTest, DamagedTailsAreCutToTheLastGoodFrameAndSavedAside) {
  // Each case appends one kind of damage after two good frames. On open, the store must keep a and
  // b, cut the file back to them, and save the cut bytes aside exactly once.
  const Value a("alpha"), b(true);
  const Bytes8 good = concat({frame("a", &a), frame("b", &b)});
  const Bytes8 third = frame("c", &a);
  Bytes8 flippedCrc = third;
  flippedCrc.back() ^= 0x01;
  Bytes8 flippedBody = third;
  // Flips a bit inside the key of the third frame, so its checksum no longer matches.
  flippedBody[8] ^= 0x40;
  Bytes8 tooLong = third;
  tooLong[0] = 0xff;
  // Sets the length field's lowest and highest bytes to 0xff, far beyond the bytes left in the
  // file.
  tooLong[3] = 0xff;  // longer than the rest of the file
  Bytes8 tooShort = third;
  // A length of 4, below the smallest frame the store accepts.
  tooShort[0] = 4;
  tooShort[1] = tooShort[2] = tooShort[3] = 0;
  // Sound checksums around a text key whose length runs past the frame, and around a text
  // value whose byte count is huge.
  const Bytes8 keyPastFrame = sealed("01ff6162");
  const Bytes8 hugeText = sealed(
      "01016b"
      "04"
      "ffffff7f"
      "6869");
  struct Case {
    const char* what;
    Bytes8 tail;
  } cases[] = {
      {"half-written last frame", Bytes8(third.begin(), third.begin() + 7)},
      {"flipped checksum byte", flippedCrc},
      {"flipped byte in the key", flippedBody},
      {"impossible length", tooLong},
      {"length below 8", tooShort},
      {"text key past the frame", keyPastFrame},
      {"huge text byte count", hugeText},
      {"three stray bytes", fromHex("010203")},
      {"garbage followed by a good frame", concat({fromHex("00000000"), third})},
  };
  // Each case works in its own folder, so damaged copies from other cases are not counted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    const fs::path file = d.path() / "box.zdb";
    writeFile(file, concat({good, c.tail}));
    test::LogCapture log;
    auto store = KvStore::open("box", d.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get("a"), a);
    EXPECT_EQ(store->get("b"), b);
    EXPECT_FALSE(store->get("c"));
    // The file is cut back to exactly the good frames.
    EXPECT_EQ(readFile(file), good);
    const auto copies = damagedCopies(d.path());
    ASSERT_EQ(copies.size(), 1u);
    // The saved copy holds exactly the bytes that were cut off.
    EXPECT_EQ(readFile(copies[0]), c.tail);
    // The log names the path of the saved copy.
    EXPECT_TRUE(log.contains(copies[0].string()));
    // New frames go right after the last good one.
    ASSERT_TRUE(store->put("d", b));
    store->close();
    auto again = KvStore::open("box", d.path());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get("d"), b);
    // Reopening after the repair makes no further copy.
    EXPECT_EQ(damagedCopies(d.path()).size(), 1u);
    again->close();
  }
}

TEST_F(KvStoreTest, WritesCutAtEveryByteKeepEveryEarlierEntry) {
  const Value a("erste"), b(false), c("dritte, länger");
  const Bytes8 good = concat({frame("a", &a), frame("b", &b)});
  const Bytes8 last = frame("c", &c);
  // Every proper prefix of the last frame, from 0 bytes up to one byte short, must leave the two
  // earlier entries and be cut away.
  for (size_t cut = 0; cut < last.size(); ++cut) {
    SCOPED_TRACE(cut);
    test::TempDir d;
    const fs::path file = d.path() / "box.zdb";
    writeFile(file, concat({good, Bytes8(last.begin(), last.begin() + static_cast<long>(cut))}));
    auto store = KvStore::open("box", d.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->size(), 2u);
    EXPECT_EQ(store->get("a"), a);
    EXPECT_EQ(store->get("b"), b);
    EXPECT_EQ(readFile(file), good);
    store->close();
  }
}

TEST_F(KvStoreTest, ForeignValueKindsAreKeptButNotRead) {
  // A sound frame holding a kind the application does not read (type 10: a list of texts).
  const Bytes8 foreign = sealed(
      "01016c"
      "0a"
      "00");
  // A readable frame after the foreign one shows that reading goes on past it.
  const Value a("a");
  writeFile(data(), concat({foreign, frame("a", &a)}));
  auto store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  // The foreign entry is not readable through get(), and it is not treated as damage.
  EXPECT_FALSE(store->get("l"));
  EXPECT_EQ(store->get("a"), a);
  EXPECT_TRUE(damagedCopies(dir.path()).empty());
  ASSERT_TRUE(store->compact());
  // Compaction keeps the foreign frame byte for byte, in its old place.
  EXPECT_EQ(readFile(data()), concat({foreign, frame("a", &a)}));
  store->close();
}

TEST_F(KvStoreTest, LeftOverCompactionFileIsDeletedOrPromoted) {
  const Value oldV("alt"), newV("neu");
  // Next to a data file: the data file wins, the compaction file goes.
  writeFile(data(), frame("k", &oldV));
  // A leftover compaction file holding a different value for the same key.
  writeFile(dir.path() / "box.zdbc", frame("k", &newV));
  auto store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  // While the data file exists, its value wins and the compaction file is deleted.
  EXPECT_EQ(store->get("k"), oldV);
  EXPECT_FALSE(fs::exists(dir.path() / "box.zdbc"));
  store->close();
  // Without a data file: the compaction file becomes the data file.
  fs::remove(data());
  writeFile(dir.path() / "box.zdbc", frame("k", &newV));
  store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  // Without a data file, the compaction file is renamed into its place.
  EXPECT_EQ(store->get("k"), newV);
  EXPECT_FALSE(fs::exists(dir.path() / "box.zdbc"));
  EXPECT_EQ(readFile(data()), frame("k", &newV));
  store->close();
}

TEST_F(KvStoreTest, CompactionInterruptedAtAnyStepKeepsAllFlushedEntries) {
  const Value v1("eins"), v2("zwei"), v3(true);
  // The fault hook makes compaction stop at the named step. Either way compact() reports failure,
  // and reopening still finds the newest flushed values with no compaction file left over.
  for (const char* step : {"written", "renamed"}) {
    SCOPED_TRACE(step);
    test::TempDir d;
    auto store = KvStore::open("box", d.path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put("a", v1));
    ASSERT_TRUE(store->put("a", v2));
    ASSERT_TRUE(store->put("b", v3));
    ASSERT_TRUE(store->flush());
    const std::string stop = step;
    KvStore::compactionFaultForTests() = [stop](std::string_view s) { return s == stop; };
    EXPECT_FALSE(store->compact());
    KvStore::compactionFaultForTests() = nullptr;
    store->close();
    auto again = KvStore::open("box", d.path());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get("a"), v2);
    EXPECT_EQ(again->get("b"), v3);
    EXPECT_FALSE(fs::exists(d.path() / "box.zdbc"));
    again->close();
  }
  // A compaction file cut short while being written, next to the intact data file.
  const Bytes8 full = concat({frame("a", &v1), frame("a", &v2), frame("b", &v3)});
  const Bytes8 compacted = concat({frame("a", &v2), frame("b", &v3)});
  // Every length of the compaction file, up to complete, lies next to the intact data file. The
  // data file always wins, so both values read the same.
  for (size_t cut = 0; cut <= compacted.size(); ++cut) {
    test::TempDir d;
    writeFile(d.path() / "box.zdb", full);
    writeFile(d.path() / "box.zdbc", Bytes8(compacted.begin(), compacted.begin() + static_cast<long>(cut)));
    auto store = KvStore::open("box", d.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get("a"), v2);
    EXPECT_EQ(store->get("b"), v3);
    store->close();
  }
}

TEST_F(KvStoreTest, CompactionThatMeetsTheEndOfTheFileLeavesItAsItWas) {
  auto store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  const Value v("wert");
  ASSERT_TRUE(store->put("a", v));
  ASSERT_TRUE(store->put("b", v));
  const Bytes8 before = readFile(data());
  // Someone cut the file behind the store's back.
  fs::resize_file(data(), before.size() - 3);
  // Compaction meets the short file and fails without rewriting it or leaving a compaction file.
  EXPECT_FALSE(store->compact());
  EXPECT_EQ(fs::file_size(data()), before.size() - 3);
  EXPECT_FALSE(fs::exists(dir.path() / "box.zdbc"));
  store->close();

  // The same for a store just opened, which holds its whole file in memory.
  writeFile(data(), before);
  store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  fs::resize_file(data(), before.size() - 3);
  EXPECT_FALSE(store->compact());
  EXPECT_EQ(fs::file_size(data()), before.size() - 3);
  EXPECT_FALSE(fs::exists(dir.path() / "box.zdbc"));
  // The value is still served from memory after the failed compaction.
  EXPECT_EQ(store->get("a"), v);
  store->close();
}

TEST_F(KvStoreTest, SecondProcessHoldingTheLockMakesOpeningFail) {
  // The lock is taken through a separate holder before the store tries to open.
  test::LockHolder other((dir.path() / "box.lock").string());
  ASSERT_TRUE(other.locked());
  test::LogCapture log;
  // Opening fails with nullptr and logs that the store is locked by another process.
  EXPECT_EQ(KvStore::open("box", dir.path()), nullptr);
  EXPECT_TRUE(log.contains("locked by another process"));
}

TEST_F(KvStoreTest, OpenStoreHoldsItsLockAgainstOtherProcesses) {
  auto store = KvStore::open("box", dir.path());
  ASSERT_TRUE(store);
  {
    test::LockHolder other((dir.path() / "box.lock").string());
    // The lock cannot be taken while the store is open.
    EXPECT_FALSE(other.locked());
  }
  store->close();
  test::LockHolder after((dir.path() / "box.lock").string());
  // After close() the lock is free again.
  EXPECT_TRUE(after.locked());
}

}  // namespace
}  // namespace zelvor
