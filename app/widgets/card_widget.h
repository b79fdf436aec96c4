// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CardWidget: a content card. Its top area is titleTile, else titleStyled(title), else empty;
// below it the child (10 px lower with spaceBeforeChild). Both keep the fieldBoxMaxWidth and are
// centred. With onTap the whole card reacts to clicks and to Enter/Space.
#include <gtkmm.h>

#include <functional>
#include <string>

namespace zelvor {

class CardWidget : public Gtk::EventBox {
 public:
  struct Params {
    std::string title{};
    Gtk::Widget* titleTile = nullptr;  // takes precedence over title
    bool spaceBeforeChild = false;
    Gtk::Widget* child = nullptr;
    std::function<void()> onTap{};
  };
  explicit CardWidget(Params params);

  void setTitle(const std::string& title);
  void setOnTap(std::function<void()> onTap);
  // The widget in the top area (nullptr when empty).
  Gtk::Widget* topWidget() const { return top_; }

  // A list tile without inner spacing whose title is titleStyled(title) (managed).
  static Gtk::Widget* listTileTitle(Gtk::Widget* leading, const std::string& title,
                                    Gtk::Widget* subtitle = nullptr, Gtk::Widget* trailing = nullptr);
  static Gtk::Widget* listTileTitle(Gtk::Widget* leading, Gtk::Widget* title, Gtk::Widget* subtitle = nullptr,
                                    Gtk::Widget* trailing = nullptr);
  // A text in near-black at 1.1 × the base size (managed); a widget is returned unchanged.
  static Gtk::Label* titleStyled(const std::string& title);
  static Gtk::Widget* titleStyled(Gtk::Widget* title) { return title; }

 protected:
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  Gtk::Frame frame_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Widget* top_ = nullptr;
  Gtk::Label* titleLabel_ = nullptr;
  std::function<void()> onTap_;
};

}  // namespace zelvor
