// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An input formatter: turns each edit of a text field into the value the field keeps.
#include "utils/text_value.h"

namespace zelvor {

class TextInputFormatter {
 public:
  virtual ~TextInputFormatter() = default;
  virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                            const TextEditingValue& newValue) = 0;
};

}  // namespace zelvor
