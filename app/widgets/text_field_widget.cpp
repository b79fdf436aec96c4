// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/text_field_widget.h"

#include "widgets/max_width_bin.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

TextFieldWidget::TextFieldWidget(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), p_(std::move(params)), obscured_(p_.obscureText) {
  get_style_context()->add_class("text-field-widget");
  // Without a caller's controller the field keeps a private TextValue, so p_.controller is never
  // null from here on; the listener calls and the destructor rely on that.
  if (!p_.controller) p_.controller = std::make_shared<TextValue>();

  label_.set_xalign(0);
  label_.get_style_context()->add_class("text-field-label");
  // entry_ and textView_ are still null here, so this call sets only the label; the accessible
  // name is set below.
  setLabelText(p_.labelText);
  // Label, field and error text share one column of at most maxWidth, so the label always
  // stands over the start of its field.
  column_.pack_start(label_, Gtk::PACK_SHRINK);

  // A field without a label is announced by its hint text instead.
  const std::string accessibleName = p_.labelText.empty() ? p_.hintText : p_.labelText;
  // maxLines of 1 or less gives a single-line Entry, and anything more gives a TextView. Exactly
  // one of entry_ and textView_ is set, and every later method branches on which one.
  if (p_.maxLines <= 1) {
    entry_ = Gtk::make_managed<Gtk::Entry>();
    entry_->get_style_context()->add_class("text-field");
    entry_->set_placeholder_text(p_.hintText);
    entry_->set_hexpand(true);
    if (p_.maxLength) entry_->set_max_length(*p_.maxLength);
    if (!p_.obscuringCharacter.empty()) entry_->set_invisible_char(Glib::ustring(p_.obscuringCharacter)[0]);
    entry_->set_visibility(!obscured_);
    switch (p_.keyboardType) {
      case KeyboardType::Number:
        entry_->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
        break;
      case KeyboardType::VisiblePassword:
        entry_->set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
        break;
      default:
        break;
    }
    // A hidden entry is always a password entry, whatever keyboardType asked for.
    if (obscured_) entry_->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
    entry_->get_accessible()->set_name(accessibleName);
    entry_->set_text(p_.controller->text());
    entry_->signal_changed().connect([this] { onUserEdit(); });
    // The first cursor move after setWidgetText consumes pendingCursor_. If GTK put the cursor
    // anywhere else, it goes back to the formatter's position.
    entry_->property_cursor_position().signal_changed().connect([this] {
      if (!pendingCursor_) return;
      const int wanted = *pendingCursor_;
      pendingCursor_.reset();
      if (entry_->get_position() != wanted) entry_->set_position(wanted);
    });
    entry_->signal_activate().connect([this] {
      if (p_.onSubmitted) p_.onSubmitted(p_.controller->text());
    });
    // Connected before the default handler, so onTap runs first. Returning false lets the click
    // still place the cursor.
    entry_->signal_button_press_event().connect(
        [this](GdkEventButton*) {
          if (p_.onTap) p_.onTap();
          return false;
        },
        false);
    row_.pack_start(*entry_, Gtk::PACK_EXPAND_WIDGET);
    label_.set_mnemonic_widget(*entry_);
  } else {
    textView_ = Gtk::make_managed<Gtk::TextView>();
    textView_->get_style_context()->add_class("text-field");
    textView_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    textView_->get_accessible()->set_name(accessibleName);
    textView_->get_buffer()->set_text(p_.controller->text());
    textView_->get_buffer()->signal_changed().connect([this] { onUserEdit(); });
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    // The view grows with its text from one line of 24 px up to maxLines lines. For example,
    // maxLines 4 allows 96 px, and beyond that it scrolls.
    scroller->set_max_content_height(p_.maxLines * 24);
    scroller->set_min_content_height(24);
    scroller->add(*textView_);
    row_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    label_.set_mnemonic_widget(*textView_);
  }
  // A caller's suffixIcon takes the eye button's place.
  if (Gtk::Widget* end = _obscureTextIcon()) row_.pack_end(*end, Gtk::PACK_SHRINK);

  column_.pack_start(row_, Gtk::PACK_SHRINK);
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.get_style_context()->add_class("text-field-error");
  // This keeps show_all at the end of the constructor from showing an empty error line;
  // setErrorText alone shows it.
  error_.set_no_show_all(true);
  column_.pack_start(error_, Gtk::PACK_SHRINK);

  const int maxWidth = p_.maxWidth;
  pack_start(*Gtk::make_managed<MaxWidthBin>(
                 column_, [maxWidth](int) { return maxWidth; }, 20),
             Gtk::PACK_SHRINK);
  setErrorText(p_.errorText);
  setEnabled(p_.enabled.value_or(true));

  // The listener is removed in the destructor with this id.
  listenerId_ = p_.controller->addListener([this] { onControllerChanged(); });
  show_all();
}

TextFieldWidget::~TextFieldWidget() {
  p_.controller->removeListener(listenerId_);
}

// With a suffixIcon no eye is made and eye_ stays null. An eye exists only for an obscured
// single-line entry.
Gtk::Widget* TextFieldWidget::_obscureTextIcon() {
  if (p_.suffixIcon) return p_.suffixIcon;
  if (!p_.obscureText || !entry_) return nullptr;
  eye_ = iconButton("view-conceal-symbolic", "Eingabe anzeigen");
  eye_->get_style_context()->add_class("eye-button");
  eye_->signal_clicked().connect([this] {
    obscured_ = !obscured_;
    entry_->set_visibility(!obscured_);
    updateEye();
  });
  updateEye();
  return eye_;
}

void TextFieldWidget::updateEye() {
  if (!eye_) return;
  // A crossed-out eye while the entry is hidden, an open one while it is shown.
  const std::string name = obscured_ ? "Eingabe anzeigen" : "Eingabe verbergen";
  eye_->set_image_from_icon_name(obscured_ ? "view-conceal-symbolic" : "view-reveal-symbolic",
                                 Gtk::ICON_SIZE_LARGE_TOOLBAR);
  eye_->set_tooltip_text(name);
  eye_->get_accessible()->set_name(name);
}

std::string TextFieldWidget::widgetText() const {
  if (entry_) return entry_->get_text();
  return textView_->get_buffer()->get_text();
}

// This is a character offset; for the TextView it is the offset of the insert mark.
int TextFieldWidget::widgetCursor() const {
  if (entry_) return entry_->get_position();
  auto buffer = textView_->get_buffer();
  return buffer->get_insert()->get_iter().get_offset();
}

void TextFieldWidget::setWidgetText(const std::string& text, int cursor) {
  // While syncing_ is set, the changed signal raised by set_text returns early in onUserEdit
  // instead of being taken as a user edit.
  syncing_ = true;
  if (entry_) {
    if (entry_->get_text() != text) entry_->set_text(text);
    entry_->set_position(cursor);
    // GTK moves the cursor after its own insertion once this handler returned (counting only
    // what was typed, not what the formatter added). The next move of the cursor is that one:
    // it is put where the formatter wants it before the next key is handled. The idle step is
    // for an edit after which GTK moves nothing.
    pendingCursor_ = cursor;
    // track_obj drops the idle step if the widget is gone. It acts only if pendingCursor_ still
    // holds this cursor, that is, when no GTK move consumed it and no newer edit reset it.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, cursor] {
          if (pendingCursor_ == cursor) {
            pendingCursor_.reset();
            entry_->set_position(cursor);
          }
        },
        *this));
  } else {
    auto buffer = textView_->get_buffer();
    if (buffer->get_text() != text) buffer->set_text(text);
    // The TextView has no pending-cursor handling; the cursor is placed directly.
    buffer->place_cursor(buffer->get_iter_at_offset(cursor));
  }
  syncing_ = false;
}

void TextFieldWidget::onUserEdit() {
  if (syncing_) return;
  // A new edit: a cursor still waiting for an earlier one is stale.
  pendingCursor_.reset();
  const std::string raw = widgetText();
  const int cursor = widgetCursor();
  TextEditingValue next{raw, cursor, cursor};
  // The entry reports the cursor before the inserted text when "changed" fires during typing;
  // an edit that grew the text ends after the insertion, so take the end of the change.
  if (entry_) {
    const int oldLen = characterCount(p_.controller->text());
    const int newLen = characterCount(raw);
    // Example: the field holds "12" and "3" is typed at the end. raw is "123" and GTK reports
    // cursor 2, so the cursor becomes min(3, 2 + 1) = 3. Deletions keep the reported cursor.
    if (newLen > oldLen)
      next.selectionBase = next.selectionExtent = std::min(newLen, cursor + (newLen - oldLen));
  }
  TextEditingValue formatted = next;
  // The formatters run in order. Each one gets the controller's value from before the edit and the
  // previous formatter's result.
  for (const auto& f : p_.inputFormatters) formatted = f->formatEditUpdate(p_.controller->value(), formatted);
  if (!textView_ && p_.maxLength && characterCount(formatted.text) > *p_.maxLength) {
    // The cut counts characters, not bytes, because it is done on a Glib::ustring.
    formatted.text = Glib::ustring(formatted.text).substr(0, static_cast<size_t>(*p_.maxLength));
  }
  // A TextView has no max length of its own, so the cut happens only here and the cursor goes to
  // the end. For example, 8 pasted characters with maxLength 5 leave 5 characters and cursor 5.
  if (textView_ && p_.maxLength && characterCount(formatted.text) > *p_.maxLength) {
    formatted.text = Glib::ustring(formatted.text).substr(0, static_cast<size_t>(*p_.maxLength));
    formatted.selectionBase = formatted.selectionExtent = *p_.maxLength;
  }
  // The widget is rewritten only when formatting changed the text; otherwise the user's text and
  // cursor stay as they are.
  if (formatted.text != raw) setWidgetText(formatted.text, formatted.selectionExtent);
  // syncing_ makes onControllerChanged, which the controller's listener calls from setValue,
  // return without writing back into the widget.
  syncing_ = true;
  p_.controller->setValue(formatted);
  syncing_ = false;
  if (p_.onChanged) p_.onChanged(formatted.text);
}

void TextFieldWidget::onControllerChanged() {
  if (syncing_) return;
  const auto& v = p_.controller->value();
  // Equal text is left alone, so a controller update that only changes the selection does not move
  // the cursor.
  if (widgetText() != v.text) setWidgetText(v.text, v.selectionExtent);
}

void TextFieldWidget::setErrorText(const std::optional<std::string>& errorText) {
  // An empty string counts as no error and hides the line.
  if (errorText && !errorText->empty()) {
    if (error_.get_text() != *errorText) error_.set_text(*errorText);
    error_.show();
  } else {
    error_.hide();
  }
}

void TextFieldWidget::setEnabled(bool enabled) {
  if (entry_) entry_->set_sensitive(enabled);
  if (textView_) textView_->set_sensitive(enabled);
  // A caller's suffixIcon is not touched.
  if (eye_) eye_->set_sensitive(enabled);
}

void TextFieldWidget::setLabelText(const std::string& labelText) {
  label_.set_text(labelText);
  label_.set_visible(!labelText.empty());
  // no_show_all keeps an empty label hidden through a later show_all. An empty label leaves the
  // accessible name as it was.
  label_.set_no_show_all(labelText.empty());
  if (!labelText.empty()) {
    if (entry_) entry_->get_accessible()->set_name(labelText);
    if (textView_) textView_->get_accessible()->set_name(labelText);
  }
}

void TextFieldWidget::grabFocus() {
  if (entry_) entry_->grab_focus();
  if (textView_) textView_->grab_focus();
}

}  // namespace zelvor
