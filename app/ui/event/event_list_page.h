// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EventListPage: the events of one server, group by group. Route EventListRoute with the
// server. It makes the EventController for its route; the group card holds the group
// drop-down and the three filters, the event card one tile per event that passes them (or the
// notice that the group holds none). The body lies under the veil while a request runs.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/page.h"
#include "ui/event/event_controller.h"
#include "ui/event/widgets/event_list_tile.h"
#include "ui/event/widgets/group_drop_down.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class ApiServer;
class CardWidget;
class LoaderBox;
struct VotingEvent;

class EventListPage : public Page {
 public:
  static constexpr const char* kRefreshName = "Aktualisieren";

  EventListPage(const PageContext& ctx, std::shared_ptr<ApiServer> server);

  void refresh() override;

  const std::shared_ptr<EventController>& controller() const { return controller_; }
  Gtk::Button& refreshButton() { return *refresh_; }
  LoaderBox& loaderBox() { return *loader_; }
  CardWidget& groupCard() { return *groupCard_; }
  GroupDropDown& groupDropDown() { return groups_; }
  Gtk::CheckButton& filterOpen() { return filterOpen_; }
  Gtk::CheckButton& filterClosed() { return filterClosed_; }
  Gtk::CheckButton& filterWithLotCode() { return filterWithLotCode_; }
  // The card "no events" (nullptr while it is not shown).
  CardWidget* noEventsCard() { return noEventsCard_; }
  // The card of the events (nullptr while it is not shown).
  CardWidget* eventCard() { return eventCard_; }
  // The tiles in screen order.
  const std::vector<EventListTile*>& tiles() const { return tiles_; }
  // How often the event card's content was built.
  int eventBuilds() const { return eventBuilds_; }

 private:
  void rebuildEvents(const std::vector<std::shared_ptr<VotingEvent>>& events, bool showNotice);

  std::shared_ptr<ApiServer> server_;
  std::shared_ptr<EventController> controller_;
  MyAppBar bar_;
  Gtk::Button* refresh_ = nullptr;
  ScrollBody body_;
  LoaderBox* loader_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  ErrorMessageSnackBar errorBar_;

  Gtk::Box groupColumn_{Gtk::ORIENTATION_VERTICAL};
  GroupDropDown groups_;
  Gtk::Box filterRow_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::CheckButton filterOpen_;
  Gtk::CheckButton filterClosed_;
  Gtk::CheckButton filterWithLotCode_;
  CardWidget* groupCard_ = nullptr;
  bool syncingFilters_ = false;

  Gtk::Box eventArea_{Gtk::ORIENTATION_VERTICAL};
  CardWidget* noEventsCard_ = nullptr;
  CardWidget* eventCard_ = nullptr;
  std::vector<EventListTile*> tiles_;
  std::vector<std::shared_ptr<VotingEvent>> tileEvents_;
  std::string eventsKey_;
  bool eventsBuilt_ = false;
  int eventBuilds_ = 0;
};

}  // namespace zelvor
