// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the data file reader: any bytes must scan without a crash or an
// allocation beyond the input, stop inside the input, and every accepted text, bool or
// absent value must encode back to the very frame it was read from.
//
// Mutated frames almost never carry a right CRC-32, so the raw input alone only reaches the
// checksum test. The target therefore also reads the input with every frame's checksum
// repaired (the key and value decoders behind the checksum get fuzzed), and once more with
// each value field encrypted as an encrypted store writes it: the encrypted store must accept
// exactly the frames and values the plain one accepts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz_support.h"
#include "utils/crypt/secure_bytes.h"
#include "utils/kvstore/aes_kv_cipher.h"
#include "utils/kvstore/kv_format.h"

using namespace zelvor;

namespace {

uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void putU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offset of the value field inside a frame whose body (without checksum) ends at bodyEnd, or
// 0 when the key does not parse (the frame is then left as it is).
size_t valueFieldStart(const uint8_t* frame, size_t bodyEnd) {
  if (bodyEnd <= 4) return 0;
  if (frame[4] == 0) return bodyEnd - 4 >= 5 ? 9 : 0;
  if (frame[4] == 1 && bodyEnd - 4 >= 2 && bodyEnd - 6 >= frame[5]) return 6 + frame[5];
  return 0;
}

// The input with the checksum of every frame recomputed (frames laid out by their length
// fields, up to the first impossible length); with a cipher, every non-empty value field of a
// frame with a readable key is first replaced by its encryption.
kvformat::ByteVector repaired(kvformat::ByteView in, uint32_t crcStart, const KvCipher* cipher) {
  kvformat::ByteVector out;
  out.reserve(in.size() + (cipher ? in.size() / 2 + 64 : 0));
  size_t pos = 0;
  while (in.size() - pos >= 4) {
    const uint32_t length = getU32(in.data() + pos);
    if (length < kvformat::kMinFrameLength || length > in.size() - pos) break;
    const uint8_t* frame = in.data() + pos;
    const size_t bodyEnd = length - 4;
    const size_t start = out.size();
    const size_t fieldStart = cipher ? valueFieldStart(frame, bodyEnd) : 0;
    if (fieldStart > 0 && fieldStart < bodyEnd) {
      auto field = cipher->encrypt(kvformat::ByteView(frame + fieldStart, bodyEnd - fieldStart));
      if (!field) std::abort();
      out.insert(out.end(), frame, frame + fieldStart);
      out.insert(out.end(), field->begin(), field->end());
      putU32(out.data() + start, static_cast<uint32_t>(out.size() - start + 4));
    } else {
      out.insert(out.end(), frame, frame + bodyEnd);
    }
    const uint32_t crc =
        kvformat::crc32From(crcStart, kvformat::ByteView(out.data() + start, out.size() - start));
    out.resize(out.size() + 4);
    putU32(out.data() + out.size() - 4, crc);
    pos += length;
  }
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(pos), in.end());
  return out;
}

// Scans data and checks what must hold for any input; returns the scan.
kvformat::ScanResult checkedScan(kvformat::ByteView data, uint32_t crcStart, const KvCipher* cipher) {
  auto result = kvformat::scan(data, crcStart, cipher);
  if (result.goodEnd > data.size()) std::abort();
  size_t expectedOffset = 0;
  for (const auto& f : result.frames) {
    if (f.offset != expectedOffset || f.length < kvformat::kMinFrameLength) std::abort();
    expectedOffset += f.length;
    if (cipher || f.status != kvformat::ValueStatus::Ok) continue;
    const auto kind = f.value.kind();
    if (kind != Value::Kind::Null && kind != Value::Kind::Bool && kind != Value::Kind::Text) continue;
    const auto again = kvformat::encodeFrame(f.key, &f.value, crcStart, nullptr);
    if (!again || again->size() != f.length) std::abort();
    for (size_t i = 0; i < f.length; ++i)
      if ((*again)[i] != data[f.offset + i]) std::abort();
  }
  if (expectedOffset != result.goodEnd) std::abort();
  return result;
}

bool sameValue(const Value& a, const Value& b) {
  if (a.isDouble() && b.isDouble() && std::isnan(a.asDouble())) return std::isnan(b.asDouble());
  return a == b;
}

const KvCipher& fixedCipher() {
  static const std::shared_ptr<AesKvCipher> cipher = AesKvCipher::create(SecureBytes(32, 0x5A));
  return *cipher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::silenceLogs();
  const kvformat::ByteView input(data, size);
  const KvCipher& cipher = fixedCipher();
  for (uint32_t start : {0u, 0x9E3779B9u}) checkedScan(input, start, nullptr);
  checkedScan(input, cipher.crcStart(), &cipher);

  const auto plainBytes = repaired(input, 0, nullptr);
  const auto plain = checkedScan(plainBytes, 0, nullptr);
  if (plain.damage == "checksum mismatch") std::abort();

  const auto encryptedBytes = repaired(input, cipher.crcStart(), &cipher);
  const auto encrypted = checkedScan(encryptedBytes, cipher.crcStart(), &cipher);
  if (encrypted.frames.size() != plain.frames.size()) std::abort();
  for (size_t i = 0; i < plain.frames.size(); ++i) {
    const auto& p = plain.frames[i];
    const auto& e = encrypted.frames[i];
    if (p.key != e.key || p.status != e.status || !sameValue(p.value, e.value)) std::abort();
  }
  return 0;
}
