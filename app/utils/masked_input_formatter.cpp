// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/masked_input_formatter.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace zelvor {
namespace {
// g_utf8_to_ucs4_fast does not validate, so s must already be valid UTF-8.
std::u32string toU32(const std::string& s) {
  std::u32string out;
  glong n = 0;
  gunichar* chars = g_utf8_to_ucs4_fast(s.c_str(), static_cast<glong>(s.size()), &n);
  out.assign(chars, chars + n);
  g_free(chars);
  return out;
}
std::string toUtf8(const std::u32string& s) {
  std::string out;
  char buf[8];
  // g_unichar_to_utf8 writes at most 6 bytes, so buf is large enough.
  for (char32_t c : s) out.append(buf, static_cast<size_t>(g_unichar_to_utf8(c, buf)));
  return out;
}
}  // namespace

MaskedInputFormatter::MaskedInputFormatter(std::string pattern)
    : pattern_(std::move(pattern)), pattern32_(toU32(pattern_)) {}

// Each pattern character other than '#' and '0' is stored with its position: "###-###" yields '-'
// at index 3.
void MaskedInputFormatter::_prepareMask() {
  if (!separators_.empty()) return;
  for (size_t i = 0; i < pattern32_.size(); ++i) {
    const char32_t c = pattern32_[i];
    if (c != U'#' && c != U'0') separators_.push_back(_Separator{c, i});
  }
}

// Only the value is compared, so a typed character equal to any separator counts as one wherever
// it stands.
bool MaskedInputFormatter::isSeparator(char32_t c) const {
  return std::any_of(separators_.begin(), separators_.end(),
                     [c](const _Separator& s) { return s.value == c; });
}

std::u32string MaskedInputFormatter::_removeSeparators(const std::u32string& text) const {
  std::u32string out;
  for (char32_t c : text)
    if (!isSeparator(c)) out.push_back(c);
  return out;
}

int MaskedInputFormatter::_countSeparators(const std::u32string& text) const {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [this](char32_t c) { return isSeparator(c); }));
}

// isDeleting compares against lastFormatted_, which only formatEditUpdate sets. With "###-###" and
// "123456", the '-' is placed at index 3 and the result is "123-456". With "123", the loop stops
// at index 4 and filled stays 3, so the result is "123" and the trailing '-' is not shown.
FormattedValue MaskedInputFormatter::applyMask(const std::string& text) {
  _prepareMask();
  const std::u32string raw = toU32(text);
  const std::u32string clean = _removeSeparators(raw);
  const bool isDeleting = raw.size() < lastFormatted_.size();

  std::u32string slots(pattern32_.size(), U'\0');
  size_t i = 0;
  size_t filled = 0;
  for (size_t j = 0; j < pattern32_.size(); ++j) {
    const auto sep = std::find_if(separators_.begin(), separators_.end(),
                                  [j](const _Separator& s) { return s.index == j; });
    if (sep != separators_.end()) {
      slots[j] = sep->value;
      continue;
    }
    if (i >= clean.size()) break;
    const char32_t c = clean[i];
    // A non-digit in a '0' slot ends the result there and drops the rest: with pattern "00", input
    // "1a2" gives "1".
    if (pattern32_[j] == U'0' && !(c >= U'0' && c <= U'9')) break;
    slots[j] = c;
    filled = j + 1;
    ++i;
  }
  return FormattedValue{toUtf8(slots.substr(0, filled)), isDeleting};
}

// lastFormatted_ is updated only after both applyMask calls, so newMasked.isDeleting compares
// against the previous edit. Typing "1234" after "123" with "###-###" gives "123-4"; b - a = 1
// moves the cursor from 4 to 5, past the inserted '-'.
TextEditingValue MaskedInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                        const TextEditingValue& newValue) {
  const FormattedValue oldMasked = applyMask(oldValue.text);
  const FormattedValue newMasked = applyMask(newValue.text);
  const std::u32string new32 = toU32(newMasked.text);
  const int a = _countSeparators(toU32(oldMasked.text));
  const int b = _countSeparators(new32);
  lastFormatted_ = new32;

  int offset = newValue.selectionExtent + (newMasked.isDeleting ? 0 : b - a);
  // The offset counts code points of the formatted text, not bytes.
  offset = std::clamp(offset, 0, static_cast<int>(new32.size()));
  return TextEditingValue{newMasked.text, offset, offset};
}

}  // namespace zelvor
