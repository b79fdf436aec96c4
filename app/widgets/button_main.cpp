// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/button_main.h"

namespace zelvor {

ButtonMain::ButtonMain(const std::string& label, std::function<void()> onPressed, ButtonStyle style)
    : Gtk::Button(label) {
  init(style);
  setOnPressed(std::move(onPressed));
}

// The child is shown here because showing the button alone does not show its children.
ButtonMain::ButtonMain(Gtk::Widget& child, std::function<void()> onPressed, ButtonStyle style) {
  add(child);
  child.show();
  init(style);
  setOnPressed(std::move(onPressed));
}

// No child is added; the subclass adds its own afterwards.
ButtonMain::ButtonMain(std::function<void()> onPressed, ButtonStyle style) {
  init(style);
  setOnPressed(std::move(onPressed));
}

void ButtonMain::init(ButtonStyle style) {
  get_style_context()->add_class("button-main");
  set_hexpand(true);
  set_halign(Gtk::ALIGN_FILL);
  setStyle(style);
  // The handler reads onPressed_ at each click, so a later setOnPressed takes effect without
  // reconnecting.
  signal_clicked().connect([this] {
    // Copy: the callback may replace itself.
    if (auto fn = onPressed_) fn();
  });
}

void ButtonMain::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  // An empty function makes the button insensitive, so a click never calls an empty std::function.
  set_sensitive(static_cast<bool>(onPressed_));
}

void ButtonMain::setStyle(ButtonStyle style) {
  style_ = style;
  auto ctx = get_style_context();
  // Both classes are removed first, so switching styles leaves exactly one style class.
  ctx->remove_class("style-default");
  ctx->remove_class("style-voting");
  ctx->add_class(style == ButtonStyle::Voting ? "style-voting" : "style-default");
}

}  // namespace zelvor
