// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/card_widget.h"

#include <gdk/gdkkeysyms.h>

#include "widgets/list_tile.h"
#include "widgets/max_width_bin.h"

namespace zelvor {

// The card is an event box around a frame holding a vertical column. The top area goes first:
// titleTile if given, else a centred styled label when title is non-empty, else nothing, which
// leaves top_ null. The top area and the child are each wrapped in a field box, so both keep the
// content width and stay centred.
CardWidget::CardWidget(Params p) {
  get_style_context()->add_class("card-box");
  frame_.get_style_context()->add_class("card");
  frame_.set_shadow_type(Gtk::SHADOW_NONE);
  add(frame_);
  frame_.add(column_);

  if (p.titleTile) {
    top_ = p.titleTile;
  } else if (!p.title.empty()) {
    titleLabel_ = titleStyled(p.title);
    titleLabel_->set_halign(Gtk::ALIGN_CENTER);
    titleLabel_->set_justify(Gtk::JUSTIFY_CENTER);
    top_ = titleLabel_;
  }
  if (top_) column_.pack_start(*MaxWidthBin::fieldBox(*top_), Gtk::PACK_SHRINK);
  if (p.child) {
    auto* bin = MaxWidthBin::fieldBox(*p.child);
    // The child's gap is 10 pixels with spaceBeforeChild and 0 without.
    bin->set_margin_top(p.spaceBeforeChild ? 10 : 0);
    column_.pack_start(*bin, Gtk::PACK_SHRINK);
  }
  // The constructor and later changes share this one path for focus and the "tappable" class. An
  // empty onTap leaves the card unfocusable.
  setOnTap(std::move(p.onTap));
  show_all();
}

void CardWidget::setTitle(const std::string& title) {
  // This only acts when the card built its own label from title. With a titleTile or no title,
  // titleLabel_ is null and the call does nothing. Equal text is left untouched.
  if (titleLabel_ && titleLabel_->get_text() != title) titleLabel_->set_text(title);
}

void CardWidget::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // Focus follows onTap, so the keyboard reaches only cards that react.
  set_can_focus(static_cast<bool>(onTap_));
  auto ctx = get_style_context();
  if (onTap_)
    ctx->add_class("tappable");
  else
    ctx->remove_class("tappable");
}

bool CardWidget::on_button_release_event(GdkEventButton* event) {
  // Only the primary button (1) taps. Other buttons, and cards without onTap, fall through to the
  // default handling.
  if (onTap_ && event->button == 1) {
    // The callback is copied first, so it stays alive even if it replaces onTap_ through setOnTap
    // while running.
    auto fn = onTap_;
    fn();
    return true;
  }
  return Gtk::EventBox::on_button_release_event(event);
}

bool CardWidget::on_key_press_event(GdkEventKey* event) {
  // Return, keypad Enter and Space all act as a tap. Returning true stops further handling of the
  // key.
  if (onTap_ && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                 event->keyval == GDK_KEY_space)) {
    auto fn = onTap_;
    fn();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

Gtk::Label* CardWidget::titleStyled(const std::string& title) {
  auto* l = Gtk::make_managed<Gtk::Label>(title);
  l->get_style_context()->add_class("title-styled");
  l->set_line_wrap(true);
  l->set_xalign(0);
  return l;
}

Gtk::Widget* CardWidget::listTileTitle(Gtk::Widget* leading, const std::string& title, Gtk::Widget* subtitle,
                                       Gtk::Widget* trailing) {
  // An empty title gives the tile no title widget at all, rather than an empty label.
  return Gtk::make_managed<ListTile>(leading, title.empty() ? nullptr : titleStyled(title), subtitle,
                                     trailing);
}

Gtk::Widget* CardWidget::listTileTitle(Gtk::Widget* leading, Gtk::Widget* title, Gtk::Widget* subtitle,
                                       Gtk::Widget* trailing) {
  return Gtk::make_managed<ListTile>(leading, title, subtitle, trailing);
}

}  // namespace zelvor
