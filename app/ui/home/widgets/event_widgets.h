// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EventWidgets: the home screen's tile of one of the participant's events.
#include <gtkmm.h>

#include <memory>

#include "ui/home/event_obj.h"

namespace zelvor {

class IndexController;

struct EventWidgets {
  static constexpr const char* kBuildError = "Fehler beim Abruf des Events";

  // The tile (managed): icon, the event's name, its short description and where it lives,
  // the counts of new and finished votings; a tap opens the event's votings. When the tile
  // cannot be built, the text kBuildError stands in its place.
  static Gtk::Widget* eventItemIndexPage(const EventObj& eventObj,
                                         const std::shared_ptr<IndexController>& controller);

  // The short description (collapsed) and, in italics, the server's URL and the event id.
  static Gtk::Widget* _subtitle(const EventObj& eventObj);
};

}  // namespace zelvor
