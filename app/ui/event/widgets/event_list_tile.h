// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EventListTile: one event of the event list as a button (click, Enter, Space and the
// accessible "click" all tap it). It shows the account icon, the event's name (bold with an
// account), the short description collapsed to three lines, and right-aligned the count of new
// or open votings over the finished ones; the selected event has a light grey background.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "ui/event/event_controller.h"

namespace zelvor {

class ReadMoreText;

class EventListTile : public Gtk::Button {
 public:
  EventListTile(const std::string& name, const EventController::EventTile& tile, std::function<void()> onTap);

  Gtk::Image& icon() { return *icon_; }
  Gtk::Label& title() { return *title_; }
  // The short description (nullptr when the event has none).
  ReadMoreText* subtitle() { return subtitle_; }
  Gtk::Label& countLabel() { return *count_; }
  Gtk::Label& finishedLabel() { return *finished_; }

  // The style class of the icon for what the profile holds for the event.
  static const char* iconClass(EventController::EventIcon icon);

 protected:
  // The button's input window lies over the description: a click on its "Show more" link
  // toggles the text instead of tapping the tile.
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  bool overLink(double x, double y);
  Gtk::Image* icon_ = nullptr;
  Gtk::Label* title_ = nullptr;
  ReadMoreText* subtitle_ = nullptr;
  Gtk::Label* count_ = nullptr;
  Gtk::Label* finished_ = nullptr;
  bool linkPressed_ = false;
};

}  // namespace zelvor
