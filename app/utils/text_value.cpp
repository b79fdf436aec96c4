// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/text_value.h"

#include <algorithm>
#include <utility>

#include "utils/crypt/secure_bytes.h"

namespace zelvor {

// Counts every byte whose top two bits are not 10. For "aé" (bytes 61 C3 A9) that gives 2, because
// A9 continues the sequence begun by C3.
int characterCount(const std::string& utf8) {
  // Every byte that does not continue a sequence starts a character.
  return static_cast<int>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TextValue::TextValue(std::string text) {
  const int n = characterCount(text);
  // Stores the value directly, without the clamping and notifying that setValue does. The cursor
  // starts at the end of the text.
  value_ = TextEditingValue{std::move(text), n, n};
}

void TextValue::setText(std::string text) {
  const int n = characterCount(text);
  setValue(TextEditingValue{std::move(text), n, n});
}

void TextValue::setValue(TextEditingValue value) {
  const int n = characterCount(value.text);
  // Offsets are clamped to 0..n before the comparison, so a base of 9 on "abc" is stored as 3. A
  // value that equals the current one after clamping notifies no one.
  value.selectionBase = std::clamp(value.selectionBase, 0, n);
  value.selectionExtent = std::clamp(value.selectionExtent, 0, n);
  if (value == value_) return;
  value_ = std::move(value);
  updateMe();
}

void TextValue::wipe() {
  // An empty text returns early, so wiping twice notifies only once.
  if (value_.text.empty()) return;
  // The characters are overwritten before clear(), because clearing a std::string only shortens it
  // and leaves its bytes in the buffer.
  detail::secureWipe(value_.text.data(), value_.text.size());
  value_.text.clear();
  value_.selectionBase = value_.selectionExtent = 0;
  updateMe();
}

}  // namespace zelvor
