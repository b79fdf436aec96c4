// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/server_user_manager/widgets/key_manager_info_card.h"

#include "ui/server_user_manager/widgets/identity_created_card.h"
#include "widgets/button_main.h"
#include "widgets/button_sub.h"

namespace zelvor {

// Builds one widget per card kind: finish, registerKeys, openWindow, error, canceled and
// verifying. Card::none has no widget. Every card starts hidden, and only show changes which one
// is visible.
KeyManagerInfoCard::KeyManagerInfoCard(std::function<void(Action)> onAction)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onAction_(std::move(onAction)) {
  // The confirmation starts with an empty host; show(Card::finish, …) supplies the real one. Its
  // button reports goToIndexPage.
  identity_ = Gtk::make_managed<IdentityCreatedCard>("", [this] { onAction_(Action::goToIndexPage); });
  cards_[Card::finish] = identity_;
  cards_[Card::registerKeys] = textCard(kRegisterKeysTitle, "", {{kAbort, Action::userAbort}});
  // openWindow_ receives this card's only button, so show can enable or disable it.
  cards_[Card::openWindow] =
      textCard(kOpenWindowTitle, "", {{kOpenWindow, Action::openWindow}}, &openWindow_);
  // The error card has no fixed buttons. errorRow_ receives its flow box, which
  // rebuildErrorButtons fills.
  cards_[Card::error] = textCard(kErrorTitle, kErrorText, {}, nullptr, &errorRow_);
  cards_[Card::canceled] = textCard(kCanceledTitle, kCanceledText,
                                    {{kBack, Action::goToIndexPage}, {kRestart, Action::startRegistration}});
  cards_[Card::verifying] = textCard(kVerifyingTitle, "", {{kVerifyingAbort, Action::userAbort}});
  for (auto& [card, widget] : cards_) {
    // no_show_all stops a parent's show_all from revealing a hidden card.
    widget->set_no_show_all(true);
    pack_start(*widget, Gtk::PACK_SHRINK);
  }
  // Hides every card and disables the open-window button until the controller names a card.
  show(Card::none, {}, false, "");
}

Gtk::Button* KeyManagerInfoCard::button(const std::string& label, Action action) {
  return Gtk::make_managed<ButtonMain>(label, [this, action] { onAction_(action); });
}

Gtk::Widget* KeyManagerInfoCard::textCard(const std::string& title, const std::string& text,
                                          const std::vector<std::pair<std::string, Action>>& buttons,
                                          Gtk::Button** firstButton, Gtk::FlowBox** buttonRow) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  if (!text.empty()) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_xalign(0);
    label->get_style_context()->add_class("body-text");
    column->pack_start(*label, Gtk::PACK_SHRINK);
  }
  for (const auto& [labelText, action] : buttons) {
    auto* b = button(labelText, action);
    // Only the first button made is stored: once *firstButton is set it is left alone. The caller
    // must pass a pointer that is still null.
    if (firstButton && !*firstButton) *firstButton = b;
    column->pack_start(*b, Gtk::PACK_SHRINK);
  }
  if (buttonRow) {
    // The error buttons: compact, side by side, wrapping on narrow windows.
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_homogeneous(false);
    flow->set_column_spacing(6);
    flow->set_row_spacing(6);
    // At most ten buttons share a line; narrower windows wrap them earlier.
    flow->set_max_children_per_line(10);
    column->pack_start(*flow, Gtk::PACK_SHRINK);
    *buttonRow = flow;
  }
  auto* card = Gtk::make_managed<CardWidget>(
      CardWidget::Params{.title = title, .spaceBeforeChild = true, .child = column});
  // Shows the card's contents. The constructor's no_show_all and show decide whether the card
  // itself appears.
  card->show_all();
  return card;
}

// Translates an error-card button kind into the Action the page receives.
KeyManagerInfoCard::Action KeyManagerInfoCard::actionFor(ErrorButton button) {
  switch (button) {
    case ErrorButton::back:
      return Action::goToIndexPage;
    case ErrorButton::restart:
      return Action::startRegistration;
    case ErrorButton::checkStatus:
      return Action::checkStatus;
    case ErrorButton::go:
      return Action::go;
    case ErrorButton::logout:
      return Action::logout;
    case ErrorButton::register_:
      return Action::register_;
    case ErrorButton::renewal:
      return Action::renewal;
  }
  // Reached only for a value outside the enumerators; it falls back to checkStatus.
  return Action::checkStatus;
}

void KeyManagerInfoCard::rebuildErrorButtons(const std::vector<ButtonEntry>& entries) {
  std::string key;
  // The key holds one line per entry: its button number and label. An identical list returns early
  // and keeps the existing buttons. errorKey_ starts as "\n", so even an empty first list (key "")
  // rebuilds and empties the row.
  for (const auto& e : entries) key += std::to_string(static_cast<int>(e.button)) + e.label + '\n';
  if (key == errorKey_) return;
  errorKey_ = key;
  auto* flow = errorRow_;
  // Destroys the flow box's cells with the old buttons and drops their pointers before the new
  // ones are added.
  for (auto* child : flow->get_children()) gtk_widget_destroy(child->gobj());
  errorButtons_.clear();
  for (const auto& e : entries) {
    const Action action = actionFor(e.button);
    auto* b = Gtk::make_managed<ButtonSub>(e.label, [this, action] { onAction_(action); });
    flow->add(*b);
    // Only the buttons take the focus, not the flow's cells around them.
    if (auto* cell = b->get_parent()) cell->set_can_focus(false);
    errorButtons_.push_back(b);
  }
  flow->show_all();
}

void KeyManagerInfoCard::show(Card card, const std::vector<ButtonEntry>& errorButtons, bool openWindowEnabled,
                              const std::string& host) {
  // The host is used only for the finish card, and the error buttons are rebuilt only when the
  // error card is shown. The open-window button's sensitivity is set on every call.
  shown_ = card;
  if (card == Card::finish) identity_->setHost(host);
  if (card == Card::error) rebuildErrorButtons(errorButtons);
  openWindow_->set_sensitive(openWindowEnabled);
  // Only the widget whose card equals the argument stays visible; Card::none matches none of them
  // and hides all.
  for (auto& [c, widget] : cards_) widget->set_visible(c == card);
}

Gtk::Widget* KeyManagerInfoCard::visibleCard() const {
  // Card::none has no entry in cards_, so it yields nullptr.
  auto it = cards_.find(shown_);
  return it == cards_.end() ? nullptr : it->second;
}

}  // namespace zelvor
