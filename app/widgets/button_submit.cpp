// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/button_submit.h"

#include "widgets/widgets.h"

namespace zelvor {

// ButtonMain starts without a callback and therefore disabled; update then sets the real state.
ButtonSubmit::ButtonSubmit(const std::string& text, bool isActive, bool isLoading,
                           std::function<void()> onPressed, ButtonStyle style)
    : ButtonMain(nullptr, style), label_(text), loader_(Widgets::loaderS()) {
  add(overlay_);
  overlay_.add(label_);
  loader_->set_halign(Gtk::ALIGN_CENTER);
  loader_->set_valign(Gtk::ALIGN_CENTER);
  // With this set, show_all on the overlay leaves the loader hidden; only update shows it.
  loader_->set_no_show_all(true);
  overlay_.add_overlay(*loader_);
  overlay_.show_all();
  get_accessible()->set_name(text);
  update(isActive, isLoading, std::move(onPressed));
}

void ButtonSubmit::update(bool isActive, bool isLoading, std::function<void()> onPressed) {
  isLoading_ = isLoading;
  // The callback is kept only when the button is active, not loading, and non-empty. For example,
  // isActive true with isLoading true disables the button and shows the spinner.
  setOnPressed(isActive && !isLoading && onPressed ? std::move(onPressed) : nullptr);
  if (isLoading) {
    loader_->show();
    loader_->start();
  } else {
    loader_->stop();
    loader_->hide();
  }
}

}  // namespace zelvor
