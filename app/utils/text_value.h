// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TextValue: the text controller of a text field. It holds the entry's text and selection and
// notifies its listeners when either changes; the field widget and the page's controller share
// it, so a controller can read, set or clear the text without touching a widget.
#include <string>

#include "utils/change_notifier.h"

namespace zelvor {

// A text with its selection; offsets count characters (Unicode code points), not bytes.
struct TextEditingValue {
  std::string text;
  int selectionBase = 0;
  int selectionExtent = 0;

  bool operator==(const TextEditingValue&) const = default;
};

// Number of characters (code points) of a UTF-8 text.
int characterCount(const std::string& utf8);

class TextValue : public ChangeNotifier {
 public:
  explicit TextValue(std::string text = "");

  const std::string& text() const { return value_.text; }
  const TextEditingValue& value() const { return value_; }

  // Replaces the text and puts the cursor at its end; notifies only when something changed.
  void setText(std::string text);
  // Replaces text and selection; notifies only when something changed.
  void setValue(TextEditingValue value);
  void clear() { setText(""); }
  // Empties the text like clear(), but first overwrites the held characters (for passwords).
  void wipe();

 private:
  TextEditingValue value_;
};

}  // namespace zelvor
