// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/kvstore/kv_format.h"

#include <libdeflate.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "utils/kvstore/kv_cipher.h"

namespace zelvor::kvformat {

namespace {

// Writes the low byte first, matching the little-endian layout that getU32 reads back.
void putU32(ByteVector& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putF64(ByteVector& out, double d) {
  // bit_cast keeps the exact IEEE bit pattern, so NaN payloads and negative zero survive a write
  // and read.
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

double getF64(const uint8_t* p) {
  uint64_t bits = 0;
  // Walks from the last byte down, so p[0] ends up as the lowest byte, mirroring putF64.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  return std::bit_cast<double>(bits);
}

// Wipes a buffer that held a plain value of an encrypted store.
void wipe(ByteVector& v) {
  // The volatile pointer keeps the zeroing stores from being dropped as dead writes, since the
  // buffer is cleared right after.
  volatile uint8_t* p = v.data();
  for (size_t i = 0; i < v.size(); ++i) p[i] = 0;
  v.clear();
}

}  // namespace

uint32_t crc32From(uint32_t start, ByteView data) {
  // libdeflate computes the same CRC-32 as zlib (same polynomial, same running-value
  // convention) with carry-less multiplication where the processor has it.
  return libdeflate_crc32(start, data.data(), data.size());
}

// An integer key takes 5 bytes and a text key takes 2 + n bytes, matching Key::encodedSize, which
// get relies on to find the value field.
bool encodeKey(const Key& key, ByteVector& out) {
  if (key.isInt) {
    out.push_back(0);
    putU32(out, key.intKey);
    return true;
  }
  if (key.text.size() > kMaxTextKeyBytes) return false;
  out.push_back(1);
  // The cast cannot truncate because the check above caps text keys at 255 bytes.
  out.push_back(static_cast<uint8_t>(key.text.size()));
  out.insert(out.end(), key.text.begin(), key.text.end());
  return true;
}

bool encodeValue(const Value& value, ByteVector& out) {
  switch (value.kind()) {
    case Value::Kind::Null:
      out.push_back(0);
      return true;
    case Value::Kind::Int:
      out.push_back(1);
      // Integers share the double encoding; decodeValue turns an exactly integral double back into
      // an integer.
      putF64(out, static_cast<double>(value.asInt()));
      return true;
    case Value::Kind::Double:
      out.push_back(2);
      putF64(out, value.asDouble());
      return true;
    case Value::Kind::Bool:
      out.push_back(3);
      out.push_back(value.asBool() ? 1 : 0);
      return true;
    case Value::Kind::Text: {
      const auto& t = value.asText();
      // The text length must fit the u32 length field written below.
      if (t.size() > std::numeric_limits<uint32_t>::max()) return false;
      out.push_back(4);
      putU32(out, static_cast<uint32_t>(t.size()));
      out.insert(out.end(), t.begin(), t.end());
      return true;
    }
    // Lists, maps and any other kind make the whole frame fail in encodeFrame.
    default:
      return false;
  }
}

std::optional<ByteVector> encodeFrame(const Key& key, const Value* value, uint32_t crcStart,
                                      const KvCipher* cipher) {
  // Four zero bytes reserve the length field, which is filled in once the frame's full size is
  // known.
  ByteVector frame(4, 0);
  if (!encodeKey(key, frame)) return std::nullopt;
  if (value) {
    if (cipher) {
      // The plain encoding goes into its own buffer so that it can be wiped once the cipher has
      // used it.
      ByteVector plain;
      if (!encodeValue(*value, plain)) return std::nullopt;
      auto field = cipher->encrypt(plain);
      // Wiping happens before the result is checked, so the plain bytes are cleared even when
      // encryption fails.
      wipe(plain);
      if (!field) return std::nullopt;
      frame.insert(frame.end(), field->begin(), field->end());
    } else if (!encodeValue(*value, frame)) {
      return std::nullopt;
    }
  }
  // The total includes the 4-byte checksum still to be appended; for a text key "ab" with a null
  // value it is 4 + 4 + 1 + 4 = 13.
  const size_t total = frame.size() + 4;
  if (total > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  const uint32_t len = static_cast<uint32_t>(total);
  // The length is written before the CRC is computed, so the checksum also covers the length
  // field.
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(len >> (8 * i));
  putU32(frame, crc32From(crcStart, frame));
  return frame;
}

// Applies the same size rules as decodeValue, case for case, without building a Value, so a frame
// that passes here decodes later.
bool checkValue(ByteView field, bool* opaque) {
  if (opaque) *opaque = false;
  if (field.empty()) return false;
  const size_t size = field.size() - 1;
  switch (field[0]) {
    case 0:
      return size == 0;
    case 1:
    case 2:
      return size == 8;
    case 3:
      // A bool byte other than 0 or 1 is rejected.
      return size == 1 && field[1] <= 1;
    case 4:
      // The stored length must equal the bytes that follow it; for "ab" the field is 7 bytes, size
      // is 6 and n must be 6 − 4 = 2.
      return size >= 4 && getU32(field.data() + 1) == size - 4;
    default:
      // Types 5 to 12 are accepted without looking at their contents and are reported as opaque.
      if (field[0] <= 12) {
        if (opaque) *opaque = true;
        return true;
      }
      return false;
  }
}

std::optional<Value> decodeValue(ByteView field, bool* opaque) {
  if (opaque) *opaque = false;
  if (field.empty()) return std::nullopt;
  const uint8_t type = field[0];
  const uint8_t* data = field.data() + 1;
  const size_t size = field.size() - 1;
  switch (type) {
    case 0:
      if (size != 0) return std::nullopt;
      return Value();
    case 1: {
      if (size != 8) return std::nullopt;
      const double d = getF64(data);
      // An integer is stored as a double; keep it an integer when it is one exactly.
      if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return Value(static_cast<long long>(d));
      return Value(d);
    }
    case 2:
      if (size != 8) return std::nullopt;
      return Value(getF64(data));
    case 3:
      if (size != 1 || data[0] > 1) return std::nullopt;
      return Value(data[0] == 1);
    case 4: {
      if (size < 4) return std::nullopt;
      const uint32_t n = getU32(data);
      if (n != size - 4) return std::nullopt;
      return Value(std::string(reinterpret_cast<const char*>(data + 4), n));
    }
    default:
      // An opaque value decodes as a null placeholder, and the caller tells it apart only through
      // *opaque.
      if (type <= 12) {
        if (opaque) *opaque = true;
        return Value();
      }
      return std::nullopt;
  }
}

ScanResult scan(ByteView data, uint32_t crcStart, const KvCipher* cipher, ScanMode mode) {
  ScanResult result;
  size_t pos = 0;
  // At least four bytes are needed to read a length; a shorter remainder ends the loop and is
  // reported below.
  while (data.size() - pos >= 4) {
    const size_t rest = data.size() - pos;
    const uint32_t length = getU32(data.data() + pos);
    // Bounding the length by the bytes left keeps every later read inside data; a length below 8
    // could not hold a checksum and a key byte.
    if (length < kMinFrameLength || length > rest) {
      result.damage = "impossible frame length " + std::to_string(length);
      break;
    }
    const uint8_t* frame = data.data() + pos;
    const size_t bodyEnd = length - 4;  // offset of the checksum inside the frame
    // The checksum covers everything in the frame before it, including the length field.
    if (crc32From(crcStart, ByteView(frame, bodyEnd)) != getU32(frame + bodyEnd)) {
      result.damage = "checksum mismatch";
      break;
    }
    // Key.
    Key key;
    size_t p = 4;
    // A frame of exactly 8 bytes has no room for a key byte.
    if (p >= bodyEnd) {
      result.damage = "frame without key";
      break;
    }
    if (frame[p] == 0) {
      // An integer key needs its kind byte plus four bytes.
      if (bodyEnd - p < 5) {
        result.damage = "truncated integer key";
        break;
      }
      key.isInt = true;
      key.intKey = getU32(frame + p + 1);
      p += 5;
    } else if (frame[p] == 1) {
      // The first test guarantees that bodyEnd − p − 2 cannot wrap around before it is compared
      // with the stored key length.
      if (bodyEnd - p < 2 || bodyEnd - p - 2 < frame[p + 1]) {
        result.damage = "truncated text key";
        break;
      }
      const size_t n = frame[p + 1];
      key.text.assign(reinterpret_cast<const char*>(frame + p + 2), n);
      p += 2 + n;
    } else {
      result.damage = "unknown key kind";
      break;
    }
    Frame f;
    f.offset = pos;
    f.length = length;
    f.key = std::move(key);
    // The value field is whatever lies between the key and the checksum; an empty one marks a
    // deletion.
    const ByteView field(frame + p, bodyEnd - p);
    if (field.empty()) {
      f.status = ValueStatus::Deletion;
    } else {
      std::optional<Value> value;
      bool opaque = false;
      // Encrypted values are always decrypted and decoded, whatever the mode, because their bytes
      // cannot be read later without the cipher.
      if (cipher) {
        auto plain = cipher->decrypt(field);
        if (plain) {
          value = decodeValue(*plain, &opaque);
          wipe(*plain);
        }
      } else if (mode == ScanMode::CheckValues) {
        // In CheckValues mode a good field yields only a null Value, and the real value is decoded
        // later from the file bytes.
        if (checkValue(field, &opaque)) value.emplace();
      } else {
        value = decodeValue(field, &opaque);
      }
      // Reading stops at the first bad value, so every frame after it is left out and goodEnd
      // stays at the end of the last accepted frame.
      if (!value) {
        result.damage = "unreadable value";
        break;
      }
      f.status = opaque ? ValueStatus::Opaque : ValueStatus::Ok;
      f.value = std::move(*value);
    }
    result.frames.push_back(std::move(f));
    pos += length;
    // goodEnd moves only after a frame is fully accepted, so it always falls on a frame boundary.
    result.goodEnd = pos;
  }
  // One to three trailing bytes cannot hold a length; they are reported as damage, so the caller
  // cuts them off as well.
  if (result.damage.empty() && pos < data.size()) result.damage = "incomplete frame length";
  return result;
}

}  // namespace zelvor::kvformat
