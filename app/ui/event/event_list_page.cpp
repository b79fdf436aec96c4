// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/event/event_list_page.h"

#include <cstdint>

#include "controller/controller_registry.h"
#include "objects/api_server.h"
#include "objects/group.h"
#include "objects/voting_event.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "widgets/card_widget.h"
#include "widgets/loader_box.h"
#include "widgets/text_label.h"

namespace zelvor {
namespace {
// Registers a factory for EventListRoute, so navigating there builds an EventListPage from the
// route's context and server.
const PageRegistration<EventListRoute> registration([](const PageContext& ctx,
                                                       const std::shared_ptr<ApiServer>& server) {
  return std::make_unique<EventListPage>(ctx, server);
});

// Calls an operation of the controller while it lives (widgets may outlast it briefly).
template <typename Fn>
auto call(const std::shared_ptr<EventController>& controller, Fn fn) {
  // The callable keeps only a weak reference, so a widget signal that fires after the controller
  // is gone does nothing. Otherwise it calls fn with the controller first, then the signal's
  // arguments.
  return [weak = std::weak_ptr<EventController>(controller), fn](auto&&... args) {
    if (auto c = weak.lock()) fn(*c, args...);
  };
}

std::string tileKey(const VotingEvent& event, const EventController::EventTile& t) {
  // Joins everything a tile shows, plus the event object's address, into one line, so refresh can
  // tell whether any tile would look different. For an event at address A named X with no account
  // and no flags, the line starts "A\tX\t2----\t", because noAccount is the third enumerator.
  return std::to_string(reinterpret_cast<uintptr_t>(&event)) + '\t' + event.name + '\t' +
         std::to_string(static_cast<int>(t.icon)) + (t.boldTitle ? "b" : "-") + (t.countGreen ? "g" : "-") +
         (t.countBold ? "B" : "-") + (t.selected ? "s" : "-") + '\t' + t.subtitle + '\t' + t.countText +
         '\t' + t.finishedText + '\n';
}

// Sets the label, a minimum width with the natural height (-1), and the style class shared by the
// three filter boxes.
void filterBox(Gtk::CheckButton& box, const char* label, int width) {
  box.set_label(label);
  box.set_size_request(width, -1);
  box.get_style_context()->add_class("event-filter");
}
}  // namespace

// The controller is put into the registry under this page's route id, and the page keeps the
// returned pointer.
EventListPage::EventListPage(const PageContext& ctx, std::shared_ptr<ApiServer> server)
    : Page(ctx.routeId),
      server_(std::move(server)),
      controller_(ControllerRegistry::instance().put(std::make_shared<EventController>(), ctx.routeId)),
      bar_(EventController::kTitle),
      groups_(EventController::kGroupCardTitle,
              call(controller_,
                   [](EventController& c, std::shared_ptr<Group> g) { c.chooseGroup(std::move(g)); })) {
  setAppBar(bar_);
  refresh_ = iconButton("view-refresh-symbolic", kRefreshName);
  refresh_->signal_clicked().connect(call(controller_, [](EventController& c) { c.refresh(); }));
  bar_.addAction(*refresh_);

  // The group card: the drop-down over the filter block.
  filterBox(filterOpen_, EventController::kFilterOpen, 160);
  filterBox(filterClosed_, EventController::kFilterClosed, 160);
  filterBox(filterWithLotCode_, EventController::kFilterWithLotCode, 200);
  // While refresh copies the controller's filters into the boxes, syncingFilters_ is set. This
  // stops set_active's toggled signal from feeding the same value back into the controller.
  filterOpen_.signal_toggled().connect([this] {
    if (!syncingFilters_) controller_->onEventFilterOpen(filterOpen_.get_active());
  });
  filterClosed_.signal_toggled().connect([this] {
    if (!syncingFilters_) controller_->onEventFilterClosed(filterClosed_.get_active());
  });
  filterWithLotCode_.signal_toggled().connect([this] {
    if (!syncingFilters_) controller_->onEventFilterWithLotCode(filterWithLotCode_.get_active());
  });
  for (auto* box : {&filterOpen_, &filterClosed_, &filterWithLotCode_})
    filterRow_.pack_start(*box, Gtk::PACK_SHRINK);
  auto* filters = Gtk::make_managed<TextLabel>(EventController::kFilterLabel, filterRow_);
  filters->set_margin_start(40);
  filters->set_margin_top(20);
  groupColumn_.pack_start(groups_, Gtk::PACK_SHRINK);
  groupColumn_.pack_start(*filters, Gtk::PACK_SHRINK);
  groupCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{
      .title = EventController::kGroupCardTitle, .spaceBeforeChild = true, .child = &groupColumn_});

  column_.pack_start(errorBar_, Gtk::PACK_SHRINK);
  column_.pack_start(*groupCard_, Gtk::PACK_SHRINK);
  column_.pack_start(eventArea_, Gtk::PACK_SHRINK);
  body_.addPageColumn(column_);
  loader_ = Gtk::make_managed<LoaderBox>(body_);
  loader_->set_vexpand(true);
  pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The controller knows its server before the page is first drawn; the events come after.
  controller_->initController(server_, ctx.routeId);
  bindController(controller_);
  // onPostFrameCallback runs only if the controller still lives once the first frame is drawn.
  afterFirstFrame([weak = std::weak_ptr<EventController>(controller_)] {
    if (auto c = weak.lock()) c->onPostFrameCallback();
  });
}

void EventListPage::refresh() {
  const auto& c = *controller_;
  // Prefers the controller's server and falls back to the one the page was built with.
  const auto& server = c.apiServer() ? c.apiServer() : server_;

  std::vector<GroupDropDown::Entry> entries;
  for (const auto& group : c.groupEntries()) {
    if (!group) continue;
    // Null groups are skipped. Without any server, every group gets the default icon colour
    // (none).
    entries.push_back({group, server ? EventController::groupHolding(*server, *group)
                                     : EventController::GroupHolding::none});
  }
  // The drop-down gets the entries together with the controller's selected group, which may be the
  // empty group.
  groups_.update(entries, c.selectedGroup);

  syncingFilters_ = true;
  // A box is only set when it differs from the controller, so no toggled signal fires for an
  // unchanged box.
  if (filterOpen_.get_active() != c.eventFilterOpen) filterOpen_.set_active(c.eventFilterOpen);
  if (filterClosed_.get_active() != c.eventFilterClosed) filterClosed_.set_active(c.eventFilterClosed);
  if (filterWithLotCode_.get_active() != c.eventFilterWithLotCode)
    filterWithLotCode_.set_active(c.eventFilterWithLotCode);
  syncingFilters_ = false;

  const auto events = c.activeEventsForGroup();
  std::string key;
  bool showNotice = false;
  // An empty list gives key "nothing" while a request is waiting and "notice" once it is not.
  // Going from waiting to an empty reply therefore changes the key and brings up the no-events
  // card.
  if (events.empty()) {
    showNotice = !c.serverResponse.waiting;
    key = showNotice ? "notice" : "nothing";
  } else {
    for (const auto& event : events)
      if (event) key += tileKey(*event, c.eventTile(*event));
  }
  // The first call always builds. Later calls rebuild only when the key changed, so unchanged
  // tiles keep their widgets.
  if (!eventsBuilt_ || key != eventsKey_) {
    eventsBuilt_ = true;
    eventsKey_ = key;
    rebuildEvents(events, showNotice);
  }

  // The error bar and the loader follow the controller's server response on every refresh.
  errorBar_.update(ErrorBarInput::from(&c.serverResponse, nullptr));
  loader_->setLoading(c.serverResponse.waiting);
}

void EventListPage::rebuildEvents(const std::vector<std::shared_ptr<VotingEvent>>& events, bool showNotice) {
  // The tile that has the focus keeps it across the rebuild (by its event).
  const VotingEvent* focused = nullptr;
  for (size_t i = 0; i < tiles_.size(); ++i)
    if (tiles_[i]->has_focus() && i < tileEvents_.size()) focused = tileEvents_[i].get();

  // Every child of the event area is destroyed, and the stored tile and card pointers are cleared
  // because they would point at destroyed widgets.
  for (auto* child : eventArea_.get_children()) gtk_widget_destroy(child->gobj());
  tiles_.clear();
  tileEvents_.clear();
  noEventsCard_ = nullptr;
  eventCard_ = nullptr;
  ++eventBuilds_;

  if (events.empty()) {
    // While a request is waiting, the event area stays empty.
    if (!showNotice) return;
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("process-stop-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("no-events-icon");
    noEventsCard_ = Gtk::make_managed<CardWidget>(
        CardWidget::Params{.titleTile = CardWidget::listTileTitle(icon, EventController::kNoEvents)});
    eventArea_.pack_start(*noEventsCard_, Gtk::PACK_SHRINK);
    eventArea_.show_all();
    return;
  }

  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  list->set_margin_top(6);
  list->set_margin_bottom(6);
  EventListTile* refocus = nullptr;
  for (const auto& event : events) {
    if (!event) continue;
    // Each tile gets its texts and flags from the controller. Its tap handler holds the event and
    // only a weak reference to the controller.
    auto* tile =
        Gtk::make_managed<EventListTile>(event->name, controller_->eventTile(*event),
                                         [weak = std::weak_ptr<EventController>(controller_), event] {
                                           if (auto c = weak.lock()) c->onEventTapped(event);
                                         });
    list->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
    divider->get_style_context()->add_class("event-divider");
    list->pack_start(*divider, Gtk::PACK_SHRINK);
    tiles_.push_back(tile);
    tileEvents_.push_back(event);
    // The new tile takes over the focus only if it shows the same event object that had focus
    // before.
    if (event.get() == focused) refocus = tile;
  }
  eventCard_ = Gtk::make_managed<CardWidget>(
      CardWidget::Params{.title = EventController::kEventCardTitle, .child = list});
  eventArea_.pack_start(*eventCard_, Gtk::PACK_SHRINK);
  eventArea_.show_all();
  // Focus is restored after show_all, once the rebuilt tiles are shown.
  if (refocus) refocus->grab_focus();
}

}  // namespace zelvor
