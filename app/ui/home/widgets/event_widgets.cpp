// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/widgets/event_widgets.h"

#include <gdk/gdkkeysyms.h>

#include <exception>
#include <stdexcept>

#include "ui/home/index_controller.h"
#include "utils/log.h"
#include "widgets/card_widget.h"
#include "widgets/list_tile.h"
#include "widgets/read_more_text.h"

namespace zelvor {

namespace {

// A list tile that reacts to a click and to Enter/Space like a button.
class TappableTile : public Gtk::EventBox {
 public:
  // Focusable so that Enter and Space reach on_key_press_event.
  TappableTile(Gtk::Widget& content, std::function<void()> onTap) : onTap_(std::move(onTap)) {
    set_can_focus(true);
    get_style_context()->add_class("event-tile");
    add(content);
  }

 protected:
  bool on_button_release_event(GdkEventButton* event) override {
    // Only the primary button taps; any other button returns false and the event goes on to other
    // handlers.
    if (event->button != 1) return false;
    // Calls a copy of the callback, so the call does not run through the member even if the tap
    // destroys this tile.
    auto fn = onTap_;
    fn();
    return true;
  }
  bool on_key_press_event(GdkEventKey* event) override {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
        event->keyval == GDK_KEY_space) {
      auto fn = onTap_;
      fn();
      return true;
    }
    // Keys other than Return, keypad Enter and Space get the default handling.
    return Gtk::EventBox::on_key_press_event(event);
  }

 private:
  std::function<void()> onTap_;
};

Gtk::Widget* buildTile(const EventObj& eventObj, const std::shared_ptr<IndexController>& controller) {
  const auto& event = eventObj.event;
  // Thrown here and caught in eventItemIndexPage, which shows kBuildError instead; _subtitle also
  // dereferences both pointers.
  if (!event || !eventObj.server) throw std::runtime_error("event tile without event or server");

  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);

  auto* title = Gtk::make_managed<Gtk::Label>(event->name);
  title->set_xalign(0);
  title->set_line_wrap(true);

  auto* counts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* fresh = Gtk::make_managed<Gtk::Label>();
  auto* finished = Gtk::make_managed<Gtk::Label>();
  fresh->set_xalign(1);
  finished->set_xalign(1);
  if (auto c = eventObj.counts()) {
    // Example: newOpen 2 and open 5 give "neu: 2 (von 5)", and because newOpen is above 0 the
    // label gets the event-new-open class.
    fresh->set_text("neu: " + std::to_string(c->newOpen) + " (von " + std::to_string(c->open) + ")");
    if (c->newOpen > 0) fresh->get_style_context()->add_class("event-new-open");
    finished->set_text("beendet: " + std::to_string(c->finished));
  } else {
    fresh->set_text("???");
    finished->set_text("???");
  }
  fresh->get_style_context()->add_class("event-count");
  counts->pack_start(*fresh, Gtk::PACK_SHRINK);
  counts->pack_start(*finished, Gtk::PACK_SHRINK);
  counts->set_halign(Gtk::ALIGN_END);

  auto* tile = Gtk::make_managed<ListTile>(icon, title, EventWidgets::_subtitle(eventObj), counts);
  tile->set_margin_start(6);
  tile->set_margin_end(6);

  // The tap keeps its own copy of the event object and only a weak reference to the controller, so
  // the tile does not keep the controller alive and a tap after the controller is gone does
  // nothing.
  EventObj copy = eventObj;
  std::weak_ptr<IndexController> weak = controller;
  auto* tap = Gtk::make_managed<TappableTile>(*tile, [weak, copy] {
    if (auto c = weak.lock()) c->goToVotingPage(copy);
  });
  // Marks the tile of the controller's current event; the events are compared by pointer, not by
  // content.
  if (controller && controller->currentEvent && controller->currentEvent == event)
    tap->get_style_context()->add_class("current");
  // The accessible name: the event's name, so a screen reader announces which event opens.
  tap->get_accessible()->set_name(event->name);
  tap->get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*tap, Gtk::PACK_SHRINK);
  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  divider->get_style_context()->add_class("event-divider");
  column->pack_start(*divider, Gtk::PACK_SHRINK);
  // Shows every child now, so the caller only has to pack the column.
  column->show_all();
  return column;
}

}  // namespace

Gtk::Widget* EventWidgets::_subtitle(const EventObj& eventObj) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  box->set_margin_top(6);
  box->set_hexpand(true);
  // The event must be non-null; buildTile checked it and the server before calling.
  const auto& event = *eventObj.event;
  // An empty short description adds no text, only the server and id line.
  if (!event.clientData.shortDescription.empty()) {
    auto* more = Gtk::make_managed<ReadMoreText>(event.clientData.shortDescription);
    more->set_xalign(0);
    more->set_hexpand(true);
    box->pack_start(*more, Gtk::PACK_SHRINK);
  }
  auto* where = Gtk::make_managed<Gtk::Label>();
  where->set_markup("<i>" + Glib::Markup::escape_text(eventObj.server->serverUrl + " - " + event.id) +
                    "</i>");
  where->set_xalign(0);
  where->set_line_wrap(true);
  box->pack_start(*where, Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* EventWidgets::eventItemIndexPage(const EventObj& eventObj,
                                              const std::shared_ptr<IndexController>& controller) {
  // Any exception while building turns into a left-aligned label with kBuildError, logged with its
  // message.
  try {
    return buildTile(eventObj, controller);
  } catch (const std::exception& e) {
    Log::e("EventWidgets", std::string("eventItemIndexPage: ") + e.what());
    auto* text = Gtk::make_managed<Gtk::Label>(kBuildError);
    text->set_margin_top(8);
    text->set_xalign(0);
    text->show();
    return text;
  }
}

}  // namespace zelvor
