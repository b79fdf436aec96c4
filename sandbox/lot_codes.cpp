// SPDX-License-Identifier: GPL-3.0-or-later
#include "lot_codes.h"

#include <zlib.h>

#include <string>

#include "utils/crypt/crypto_primitives.h"

namespace zelvor::sandbox {

uint32_t LotCodes::crc32(std::string_view bytes) {
  // Seeded with zlib's initial CRC value, then run once over all the bytes.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  return static_cast<uint32_t>(crc);
}

bool LotCodes::crcPass(int crcLength, size_t length, std::string_view code) {
  if (code.empty() || length == 0 || code.size() != length || crcLength <= 0) return false;
  // The CRC covers every character but the last, which includes the earlier check digits. If it
  // printed as 1234567890, a crcLength of 3 would need the code to end in "890".
  std::string decimal = std::to_string(crc32(code.substr(0, length - 1)));
  auto c = static_cast<size_t>(crcLength);
  // A CRC with fewer decimal digits than crcLength fails, e.g. CRC 42 with crcLength 3.
  if (c > decimal.size() || c > code.size()) return false;
  return code.substr(code.size() - c) == std::string_view(decimal).substr(decimal.size() - c);
}

namespace {
// A uniformly chosen index below n from the secure random source.
std::optional<size_t> randomIndex(size_t n) {
  if (n == 0) return std::nullopt;
  // limit is the largest multiple of n not above UINT32_MAX, and draws at or above it are repeated
  // so that every index is equally likely. For n = 10, limit is 4294967290 and the six values from
  // there up are redrawn.
  uint32_t limit = UINT32_MAX - (UINT32_MAX % static_cast<uint32_t>(n));
  for (;;) {
    auto bytes = crypto::randomBytes(4);
    if (!bytes) return std::nullopt;
    uint32_t v = 0;
    // The four random bytes are joined most significant first.
    for (auto b : *bytes) v = (v << 8) | b;
    if (v < limit) return v % n;
  }
}
}  // namespace

std::optional<std::string> LotCodes::generate(std::string_view pattern, std::string_view charList,
                                              int crcLength) {
  const std::string digits = "0123456789";
  if (pattern.empty() || crcLength <= 0 || crcLength > 9 || charList.empty()) return std::nullopt;
  auto c = static_cast<size_t>(crcLength);
  if (c > pattern.size()) return std::nullopt;
  // The check characters are digits; they must stand where the pattern takes a character.
  for (size_t i = pattern.size() - c; i < pattern.size(); ++i) {
    if (pattern[i] != '#' && pattern[i] != '0') return std::nullopt;
  }
  // A check digit stands for a character of charList too, where charList has digits at all.
  std::string checkDigits;
  for (char d : digits) {
    if (charList.find(d) != std::string_view::npos) checkDigits.push_back(d);
  }
  // If charList has no digits at all, check digits may be any of the ten.
  if (checkDigits.empty()) checkDigits = digits;
  // A '0' check position takes any digit; a '#' check position takes only the digits in
  // checkDigits.
  const auto allowedAt = [&](size_t i) { return std::string_view(pattern[i] == '0' ? digits : checkDigits); };
  for (int attempt = 0; attempt < 200000; ++attempt) {
    std::string code;
    for (size_t i = 0; i < pattern.size(); ++i) {
      char p = pattern[i];
      if (p == '#' || p == '0') {
        // Check positions are drawn from allowedAt, so they already hold digits; other positions
        // take digits for '0' and charList for '#'.
        const std::string_view from = i >= pattern.size() - c ? allowedAt(i)
                                      : p == '0'              ? std::string_view(digits)
                                                              : charList;
        auto idx = randomIndex(from.size());
        if (!idx) return std::nullopt;
        code.push_back(from[*idx]);
      } else {
        code.push_back(p);
      }
    }
    // A CRC with fewer decimal digits than c cannot supply the check digits, so the attempt is
    // redrawn.
    std::string decimal = std::to_string(crc32(std::string_view(code).substr(0, code.size() - 1)));
    if (decimal.size() < c) continue;
    // The last character is free to follow the CRC; the ones before it must already match.
    std::string tail = decimal.substr(decimal.size() - c);
    // The first c-1 check digits are part of the CRC input and must match by chance. For c = 1
    // nothing is compared; for c = 3 about one draw in a hundred passes.
    if (code.compare(code.size() - c, c - 1, tail, 0, c - 1) != 0) continue;
    // A CRC digit that this position does not allow forces a new draw.
    if (allowedAt(code.size() - 1).find(tail.back()) == std::string_view::npos) continue;
    code.back() = tail.back();
    if (crcPass(crcLength, pattern.size(), code)) return code;
  }
  // Absent when 200000 draws found no code.
  return std::nullopt;
}

std::optional<std::string> LotCodes::plain(int finalLength, int groupLength, std::string_view separator,
                                           std::string_view charList) {
  if (finalLength < 1 || finalLength > 256 || groupLength < 0 || charList.empty()) return std::nullopt;
  auto body = randomText(static_cast<size_t>(finalLength), charList);
  if (!body) return std::nullopt;
  // Without a group length or a separator, the characters stay ungrouped.
  if (groupLength == 0 || separator.empty()) return body;
  std::string code;
  for (size_t i = 0; i < body->size(); ++i) {
    // E.g. finalLength 8, groupLength 4 and separator "-" give "ABCD-EFGH".
    if (i > 0 && i % static_cast<size_t>(groupLength) == 0) code += separator;
    code.push_back((*body)[i]);
  }
  return code;
}

std::string LotCodes::keptForm(std::string_view code, std::string_view pattern, std::string_view separator) {
  if (!pattern.empty()) return std::string(code);
  std::string kept;
  for (size_t i = 0; i < code.size();) {
    // Separator runs are skipped before white space is tested. With separator "-", "ab cd-ef"
    // keeps "abcdef".
    if (!separator.empty() && code.substr(i, separator.size()) == separator) {
      i += separator.size();
      continue;
    }
    const char c = code[i++];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') kept.push_back(c);
  }
  return kept;
}

std::optional<std::string> LotCodes::randomText(size_t n, std::string_view chars) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    auto idx = randomIndex(chars.size());
    if (!idx) return std::nullopt;
    out.push_back(chars[*idx]);
  }
  return out;
}

std::string LotCodes::digest(std::string_view eventId, std::string_view code) {
  std::string material(eventId);
  // The line break keeps id and code apart in the hash: "e1" and "23" hash differently from "e12"
  // and "3".
  material += '\n';
  material += code;
  return crypto::hex(crypto::sha256(crypto::asBytes(material)));
}

}  // namespace zelvor::sandbox
