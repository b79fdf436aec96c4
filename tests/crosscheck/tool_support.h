// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Input helpers shared by the cross-check tools: lines read from stdin, Base64 values and
// passwords. Bad input throws, so that the tool stops with a message on stderr.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/utf16_units.h"

namespace zelvor::crosscheck {

// Exactly n lines from stdin.
inline std::vector<std::string> readLines(std::size_t n) {
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < n && std::getline(std::cin, line)) lines.push_back(line);
  if (lines.size() != n) throw std::runtime_error("expected " + std::to_string(n) + " input lines");
  return lines;
}

// The bytes of one Base64 line.
inline Bytes decode(const std::string& b64) {
  auto b = crypto::base64Decode(b64);
  if (!b) throw std::runtime_error("invalid Base64 input");
  return *b;
}

// The text whose UTF-8 bytes one Base64 line holds.
inline std::string text(const std::string& b64) {
  Bytes b = decode(b64);
  return std::string(b.begin(), b.end());
}

// The UTF-16 units of a password given as UTF-8 text.
inline Utf16Units passwordUnits(const std::string& utf8) {
  auto u = utf16Units(utf8);
  if (!u) throw std::runtime_error("password is not UTF-8");
  return *u;
}

}  // namespace zelvor::crosscheck
