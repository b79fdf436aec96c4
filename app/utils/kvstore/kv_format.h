// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data file format of the key-value store: a plain sequence of frames, little-endian,
// no header and no trailer.
//
//   length   u32   whole frame in bytes, this field and the checksum included (>= 8)
//   key      0, u32 integer key | 1, u8 n, n bytes UTF-8 text key
//   value    empty for a deletion; else one type byte and its data (0 absent, 1 integer as
//            double, 2 double, 3 bool byte, 4 u32 n + n bytes UTF-8; 5..12 lists/maps/objects);
//            in an encrypted store: 16-byte IV + AES-256-CBC/PKCS#7 of that encoding
//   checksum u32   CRC-32 of all bytes before it, continued from the store's start value
//
// Reading is bounded by the input: no length read from the file causes an allocation larger
// than the file itself.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/value/value.h"

namespace zelvor {

class KvCipher;

namespace kvformat {

using ByteVector = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

constexpr size_t kMaxTextKeyBytes = 255;
constexpr uint32_t kMinFrameLength = 8;

// CRC-32 (the zlib polynomial and convention) continued from start (start 0 gives the ordinary
// CRC-32).
uint32_t crc32From(uint32_t start, ByteView data);

// A key as the file stores it: an integer key (not used by the application) or a text key.
struct Key {
  bool isInt = false;
  uint32_t intKey = 0;
  std::string text;

  static Key ofText(std::string_view t) { return Key{false, 0, std::string(t)}; }
  auto operator<=>(const Key&) const = default;
  bool operator==(const Key&) const = default;
  // Bytes of the key's encoding in a frame.
  size_t encodedSize() const { return isInt ? 5 : 2 + text.size(); }
};

struct KeyHash {
  size_t operator()(const Key& k) const noexcept {
    return k.isInt ? std::hash<uint32_t>{}(k.intKey) * 31 + 1 : std::hash<std::string>{}(k.text);
  }
};

// Appends the key encoding; false for a text key longer than 255 bytes.
bool encodeKey(const Key& key, ByteVector& out);
// Appends the value encoding for a null, bool, integer, double or text value; false for lists
// and maps (not written by the application).
bool encodeValue(const Value& value, ByteVector& out);

// One whole frame. value absent = deletion. Absent when the key or value cannot be encoded,
// the cipher fails, or the frame would not fit its 32-bit length.
std::optional<ByteVector> encodeFrame(const Key& key, const Value* value, uint32_t crcStart,
                                      const KvCipher* cipher);

enum class ValueStatus {
  Ok,        // value decoded
  Deletion,  // empty value field
  Opaque,    // a sound frame of a kind the application does not read (types 5 to 12): kept as is
};

// A frame accepted by scan().
struct Frame {
  size_t offset = 0;
  uint32_t length = 0;
  Key key;
  ValueStatus status = ValueStatus::Ok;
  // The decoded value; left null by ScanMode::CheckValues in a plain store.
  Value value;
};

enum class ScanMode {
  DecodeValues,  // every value decoded into Frame::value
  // Plain stores: values only checked to decode, read later from the bytes (the value field
  // starts 4 + key.encodedSize() bytes into the frame). Encrypted values are always decoded.
  CheckValues,
};

struct ScanResult {
  std::vector<Frame> frames;  // accepted frames in file order
  size_t goodEnd = 0;         // end of the last accepted frame
  std::string damage;         // why reading stopped before the end; empty when it did not
};

// Reads frames from the start of data. Reading stops at the first frame that is not sound:
// a length below 8 or beyond the data, a wrong checksum, an unreadable key, or a value of
// types 0 to 4 that does not decode (wrong size, unknown type, undecryptable).
ScanResult scan(ByteView data, uint32_t crcStart, const KvCipher* cipher,
                ScanMode mode = ScanMode::DecodeValues);

// Decodes one plain value encoding (exposed for tests).
std::optional<Value> decodeValue(ByteView field, bool* opaque);
// Whether decodeValue would succeed, without building the value.
bool checkValue(ByteView field, bool* opaque);

}  // namespace kvformat
}  // namespace zelvor
