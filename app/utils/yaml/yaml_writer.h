// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a map in the YAML text form of stored profiles and signed requests. The output is
// the wire format: its bytes are signed and compared, so every rule below is exact.
//
// Each value is written at a level L (top map 0; an entry's value or a list item one deeper
// than its holder), indentation 2 x L spaces.
//  1. Map: nothing when empty; else the first entry as key ":" separator value(L+1) and a line
//     break, then every further entry as indent(L) key ":" separator value(L+1), these joined by
//     line breaks. The first entry takes its indentation from what precedes the map.
//  2. Separator: line break + indent(L+1) before a map value, one space otherwise. Keys are
//     written as they are (quoted only when the plain key could not be read back at all).
//  3. List: nothing when empty; else a line break, then each item as indent(L) "- " item(L+1),
//     joined by line breaks, and a final line break.
//  4. Absent: nothing. Integers in decimal; reals so that they read back as reals ("1.0",
//     "2.5", "1e+21", ".inf", "-.inf", ".nan"); booleans "true"/"false".
//  5. A text that contains a line break once trimmed: literal block "|" ("|-" unless it ends
//     with a line break), then each line at indent(L).
//  6. Any other text plain, or double-quoted (escaping only \ and ") when it reads as a number,
//     is a boolean or null word, contains one of ": " [ ] { } > ! * & | % " #" ` @ , ?, begins
//     with - # ' or ", or ends with ":". The empty text is written as nothing (reads as absent).
//  7. Every line loses its trailing white space, empty lines are dropped, lines are joined by
//     line breaks and end with one.
// Whenever the form of rules 5 and 6 would not read back through YamlConverter as the same
// text (for example "0o17", ".inf", leading spaces, tabs before "#", line breaks only at the
// ends, blank or space-ended lines inside a block, control characters), the text is written
// double-quoted with YAML escapes instead (\n, \t, \r, \\, \", \xNN, \uNNNN). Bytes that are no
// UTF-8 cannot be represented and are written as U+FFFD.
#include <string>

#include "utils/value/value.h"

namespace zelvor {

class YamlWriter {
 public:
  static std::string write(const Value::Map& map);

  // The written form of one text value at a level (without rule 7), for tests and callers
  // that need to know how a text will appear.
  static std::string writeText(const std::string& text, int level);
};

}  // namespace zelvor
