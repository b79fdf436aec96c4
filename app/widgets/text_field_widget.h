// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TextFieldWidget: the input field of every form. It is bound both ways to a TextValue (the
// caller's text controller): the participant's edits go through the input formatters into the
// TextValue, and text the controller sets appears in the field. The field's accessible name
// is its label.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/text_input_formatter.h"
#include "utils/text_value.h"

namespace zelvor {

enum class KeyboardType { Text, Number, Multiline, VisiblePassword };

class TextFieldWidget : public Gtk::Box {
 public:
  struct Params {
    std::shared_ptr<TextValue> controller{};
    std::string hintText{};
    std::string labelText{};
    std::optional<std::string> errorText{};
    std::function<void(const std::string&)> onChanged{};
    std::function<void(const std::string&)> onSubmitted{};
    std::function<void()> onTap{};
    int maxWidth = 100000;
    int maxLines = 1;
    std::optional<int> maxLength{};
    bool obscureText = false;
    std::string obscuringCharacter = "*";
    std::optional<bool> enabled{};
    KeyboardType keyboardType = KeyboardType::Text;
    std::vector<std::shared_ptr<TextInputFormatter>> inputFormatters{};
    Gtk::Widget* suffixIcon = nullptr;  // replaces the eye button
  };

  explicit TextFieldWidget(Params params);
  ~TextFieldWidget() override;

  void setErrorText(const std::optional<std::string>& errorText);
  void setEnabled(bool enabled);
  void setLabelText(const std::string& labelText);

  bool obscured() const { return obscured_; }
  // The single-line entry (nullptr for a multi-line field).
  Gtk::Entry* entry() { return entry_; }
  Gtk::TextView* textView() { return textView_; }
  // The eye button (nullptr when there is none).
  Gtk::Button* eyeButton() { return eye_; }
  Gtk::Label& errorLabel() { return error_; }
  void grabFocus();

 private:
  Gtk::Widget* _obscureTextIcon();
  void updateEye();
  void onUserEdit();
  void onControllerChanged();
  std::string widgetText() const;
  int widgetCursor() const;
  void setWidgetText(const std::string& text, int cursor);

  Params p_;
  bool obscured_;
  bool syncing_ = false;
  // Where the formatter put the cursor, until GTK's own move after an insertion is corrected.
  std::optional<int> pendingCursor_;
  int listenerId_ = 0;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label label_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Entry* entry_ = nullptr;
  Gtk::TextView* textView_ = nullptr;
  Gtk::Button* eye_ = nullptr;
  Gtk::Label error_;
};

}  // namespace zelvor
