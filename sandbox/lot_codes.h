// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lot codes of an event: made from the event's pattern and character list so that they pass
// the client's check-digit test (CRC-32 of all but the last character, compared in its last
// `crc_length` decimal digits), and kept only as SHA-256 digests. An event without a pattern
// has plain codes (groups of characters, no check digits); the client takes any non-empty
// entry for them, so a code typed without its separators is accepted as well.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvor::sandbox {

class LotCodes {
 public:
  // The standard CRC-32 (ISO-HDLC) of the bytes.
  static uint32_t crc32(std::string_view bytes);
  // The client's check: length equals `length`, and the last `crcLength` characters equal the
  // last `crcLength` digits of the decimal CRC-32 of everything but the last character.
  static bool crcPass(int crcLength, size_t length, std::string_view code);
  // A random code for the pattern ('#': a character of charList, '0': a digit, anything else
  // written as it stands) that passes crcPass; absent when the pattern cannot hold one.
  static std::optional<std::string> generate(std::string_view pattern, std::string_view charList,
                                             int crcLength);
  // A code of finalLength characters of charList without check digits, a separator after every
  // groupLength characters (none for groupLength 0); absent when the rules cannot hold one.
  static std::optional<std::string> plain(int finalLength, int groupLength, std::string_view separator,
                                          std::string_view charList);
  // The form in which a code is kept and compared: the code itself for an event with a pattern;
  // for one without, the code without white space and without the group separator.
  static std::string keptForm(std::string_view code, std::string_view pattern, std::string_view separator);
  // n characters drawn uniformly from chars by the secure random source; absent on failure.
  static std::optional<std::string> randomText(size_t n, std::string_view chars);
  // Hex SHA-256 of event id, a line break and the code: the form in which codes are kept.
  static std::string digest(std::string_view eventId, std::string_view code);
};

}  // namespace zelvor::sandbox
