// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MaskedInputFormatter: forces an entry into a pattern. In the pattern "#" stands for any one
// character, "0" for one digit; every other character is a separator that the formatter
// inserts itself (e.g. "###-###" or a lot code pattern).
#include <string>
#include <vector>

#include "utils/text_input_formatter.h"

namespace zelvor {

struct FormattedValue {
  std::string text;
  bool isDeleting = false;  // the raw text was shorter than the text formatted last
};

class MaskedInputFormatter : public TextInputFormatter {
 public:
  explicit MaskedInputFormatter(std::string pattern);

  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) override;
  FormattedValue applyMask(const std::string& text);

  const std::string& pattern() const { return pattern_; }

 private:
  struct _Separator {
    char32_t value;
    size_t index;
  };
  void _prepareMask();
  std::u32string _removeSeparators(const std::u32string& text) const;
  int _countSeparators(const std::u32string& text) const;
  bool isSeparator(char32_t c) const;

  std::string pattern_;
  std::u32string pattern32_;
  std::vector<_Separator> separators_;
  std::u32string lastFormatted_;
};

}  // namespace zelvor
