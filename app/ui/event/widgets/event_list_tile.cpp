// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/event/widgets/event_list_tile.h"

#include "widgets/list_tile.h"
#include "widgets/read_more_text.h"

namespace zelvor {

// noAccount, and any value outside the three cases, leaves the switch and gets "event-icon-none".
const char* EventListTile::iconClass(EventController::EventIcon icon) {
  switch (icon) {
    case EventController::EventIcon::usableAccount:
      return "event-icon-usable";
    case EventController::EventIcon::unusableAccount:
      return "event-icon-unusable";
    case EventController::EventIcon::noAccount:
      break;
  }
  return "event-icon-none";
}

EventListTile::EventListTile(const std::string& name, const EventController::EventTile& tile,
                             std::function<void()> onTap) {
  // RELIEF_NONE removes the button frame, so the tile looks like a list row while it keeps the
  // button's click and keyboard handling.
  set_relief(Gtk::RELIEF_NONE);
  auto ctx = get_style_context();
  ctx->add_class("event-list-tile");
  if (tile.selected) ctx->add_class("selected-event");

  icon_ = Gtk::make_managed<Gtk::Image>();
  // Only a usable account gets the check icon. An unusable account and no account share the
  // warning icon and differ only in their style class.
  const bool usable = tile.icon == EventController::EventIcon::usableAccount;
  icon_->set_from_icon_name(usable ? "emblem-ok-symbolic" : "emblem-important-symbolic",
                            Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_->get_style_context()->add_class("event-icon");
  icon_->get_style_context()->add_class(iconClass(tile.icon));

  title_ = Gtk::make_managed<Gtk::Label>(name);
  title_->set_xalign(0);
  title_->set_line_wrap(true);
  title_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title_->get_style_context()->add_class("event-title");
  if (tile.boldTitle) title_->get_style_context()->add_class("event-title-bold");

  // Without a description, subtitle_ stays null. overLink() and the margin of the counts below
  // both depend on that.
  if (!tile.subtitle.empty()) {
    subtitle_ = Gtk::make_managed<ReadMoreText>(tile.subtitle, TrimMode::Line);
    subtitle_->set_margin_top(6);
    // The tile takes the focus; the link is reached by pointer.
    subtitle_->set_can_focus(false);
  }

  auto* counts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  count_ = Gtk::make_managed<Gtk::Label>(tile.countText);
  finished_ = Gtk::make_managed<Gtk::Label>(tile.finishedText);
  for (auto* l : {count_, finished_}) {
    l->set_xalign(1);
    l->set_halign(Gtk::ALIGN_END);
    l->get_style_context()->add_class("event-count");
    counts->pack_start(*l, Gtk::PACK_SHRINK);
  }
  if (tile.countGreen) count_->get_style_context()->add_class("event-count-green");
  if (tile.countBold) count_->get_style_context()->add_class("event-count-bold");
  // With no description, the counts take the top margin the description would have had, so the
  // rows line up.
  if (!subtitle_) counts->set_margin_top(6);

  // ListTile receives a null subtitle when there is no description.
  auto* row = Gtk::make_managed<ListTile>(icon_, title_, subtitle_, counts);
  // The description takes the width of the text column (it wraps and cuts to that width).
  if (subtitle_) subtitle_->set_halign(Gtk::ALIGN_FILL);
  row->set_margin_start(20);
  row->set_margin_end(20);
  add(*row);
  get_accessible()->set_name(name);
  // A button hides its labels from screen readers: the counts go into its description.
  std::string description = tile.countText + ", " + tile.finishedText;
  // Example: counts "2 neu" and "5 beendet" with description "Text" give "2 neu, 5 beendet. Text";
  // without a description the text ends after the counts.
  if (!tile.subtitle.empty()) description += ". " + tile.subtitle;
  get_accessible()->set_description(description);
  // An empty onTap makes a click do nothing. The stored function is called through a local copy.
  signal_clicked().connect([fn = std::move(onTap)] {
    if (fn) {
      auto call = fn;
      call();
    }
  });
  show_all();
}

// True only when the point lies on the trailing show-more or show-less link of a mapped
// description whose markup holds a link. The point is mapped into the label, then into layout
// coordinates, then to a byte index in the text.
bool EventListTile::overLink(double x, double y) {
  if (!subtitle_ || !subtitle_->get_mapped()) return false;
  const std::string markup = subtitle_->get_label();
  if (markup.find("<a href") == std::string::npos) return false;
  int lx = 0, ly = 0;
  if (!translate_coordinates(*subtitle_, static_cast<int>(x), static_cast<int>(y), lx, ly)) return false;
  const auto alloc = subtitle_->get_allocation();
  if (lx < 0 || ly < 0 || lx >= alloc.get_width() || ly >= alloc.get_height()) return false;
  int ox = 0, oy = 0;
  subtitle_->get_layout_offsets(ox, oy);
  // get_layout_offsets is in the coordinates of the label's window; the label has none of its
  // own, so take its allocation off.
  ox -= alloc.get_x();
  oy -= alloc.get_y();
  auto layout = subtitle_->get_layout();
  int index = 0, trailing = 0;
  // The pixel offset is scaled to Pango units. A false result means the point is outside the text,
  // and that counts as not over the link.
  if (!layout->xy_to_index((lx - ox) * PANGO_SCALE, (ly - oy) * PANGO_SCALE, index, trailing)) return false;
  // The link is always the end of the text.
  const std::string link = subtitle_->collapsed() ? ReadMoreText::kShowMore : ReadMoreText::kShowLess;
  const std::string text = layout->get_text();
  if (text.size() < link.size() || text.compare(text.size() - link.size(), link.size(), link) != 0)
    return false;
  // Both the index and the sizes are in bytes. Example: in a 30-byte text that ends with a 9-byte
  // link, indices 21 and above are on the link.
  return index >= static_cast<int>(text.size() - link.size());
}

bool EventListTile::on_button_press_event(GdkEventButton* event) {
  // Only the left button is checked. A press over the link is consumed, so Gtk::Button never arms
  // its click and the tile is not tapped.
  linkPressed_ = event->button == 1 && overLink(event->x, event->y);
  if (linkPressed_) return true;
  return Gtk::Button::on_button_press_event(event);
}

bool EventListTile::on_button_release_event(GdkEventButton* event) {
  if (linkPressed_) {
    // The flag is cleared first. The link toggles only when the release is also over it; a release
    // elsewhere consumes the event and taps nothing.
    linkPressed_ = false;
    if (overLink(event->x, event->y)) subtitle_->_onTapLink();
    return true;
  }
  return Gtk::Button::on_button_release_event(event);
}

}  // namespace zelvor
