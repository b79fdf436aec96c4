// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/voting_list_item.h"

#include "objects/voting.h"
#include "objects/voting_status_icon.h"
#include "widgets/list_tile.h"

namespace zelvor {
namespace {

// The toolkit's icon and style class for a voting's status icon.
std::pair<const char*, const char*> statusIconName(const VotingStatusIcon& icon) {
  using S = VotingStatusIcon::Symbol;
  // Fallback for DeviceUnknown and for any symbol the switch does not name.
  const char* name = "dialog-question-symbolic";
  switch (icon.symbol) {
    case S::StopCircleOutlined: name = "media-playback-stop-symbolic"; break;
    case S::CheckCircleOutlined: name = "emblem-ok-symbolic"; break;
    case S::BarChartOutlined: name = "x-office-spreadsheet-symbolic"; break;
    case S::PlayCircleFilled: name = "media-playback-start-symbolic"; break;
    case S::DeviceUnknown: break;
  }
  using C = VotingStatusIcon::Colour;
  // Every colour other than Red or Green gets the black class.
  const char* colour = icon.colour == C::Red ? "status-red" : icon.colour == C::Green ? "status-green" : "status-black";
  return {name, colour};
}

}  // namespace

// Builds the whole tile at once: style classes from look, a leading ballot icon or spacer, the
// title with an optional subtitle, the trailing slot, the accessible texts and the click handler.
VotingListItem::VotingListItem(const Voting& voting, Look look, std::function<void()> onTap) {
  set_relief(Gtk::RELIEF_NONE);
  auto ctx = get_style_context();
  ctx->add_class("voting-list-item");
  if (look.lastOpened) ctx->add_class("last-opened");
  if (look.voted) ctx->add_class("voted");

  // After this block leading is never null, so ListTile always gets a leading widget. Past votings
  // get an 8-pixel spacer in place of the icon.
  Gtk::Widget* leading = nullptr;
  if (look.active) {
    auto* ballot = Gtk::make_managed<Gtk::Image>();
    ballot->set_from_icon_name("mail-send-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    if (look.withAccount) ballot->get_style_context()->add_class("ballot-with-account");
    leading = ballot;
  } else {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_size_request(8, -1);
    leading = space;
  }

  auto* title = Gtk::make_managed<Gtk::Label>(voting.title);
  title->set_xalign(0);
  title->set_line_wrap(true);
  title->get_style_context()->add_class(look.active ? "voting-title-active" : "voting-title-past");
  Gtk::Label* subtitle = nullptr;
  if (!voting.clientData.shortDescription.empty()) {
    subtitle = Gtk::make_managed<Gtk::Label>(voting.clientData.shortDescription);
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    subtitle->get_style_context()->add_class("voting-subtitle");
  }

  // Reserves 50 pixels for the trailing slot whether or not an icon goes in it.
  auto* trailing = Gtk::make_managed<Gtk::Box>();
  trailing->set_size_request(50, -1);
  std::string description;
  // A finished voting shows its status icon even when the participant voted; the voted mark
  // appears only on unfinished ones. If neither branch runs, trailingIcon_ stays "" and
  // description stays empty.
  if (voting.status == "finished") {
    const auto [name, colour] = statusIconName(voting.statusIcon());
    trailingIcon_ = name;
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(name, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class(colour);
    trailing->pack_end(*icon, Gtk::PACK_SHRINK);
    description = "beendet";
  } else if (look.voted) {
    trailingIcon_ = "emblem-ok-symbolic";
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(trailingIcon_, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("voted-mark");
    trailing->pack_end(*icon, Gtk::PACK_SHRINK);
    description = "abgestimmt";
  }

  add(*Gtk::make_managed<ListTile>(leading, title, subtitle, trailing));
  // A button hides its labels from screen readers: title, state and description go to its name.
  get_accessible()->set_name(voting.title);
  // Example: a finished voting with short description "X" gets "beendet. X". One with no state
  // word gets "X" alone, without the separator.
  if (!voting.clientData.shortDescription.empty())
    description += (description.empty() ? "" : ". ") + voting.clientData.shortDescription;
  if (!description.empty()) get_accessible()->set_description(description);
  // onTap is moved into the handler. An empty one makes every click do nothing.
  signal_clicked().connect([fn = std::move(onTap)] {
    if (fn) {
      // Calling a copy keeps the callable alive for the whole call, even if the tap causes this
      // button and its handler to be destroyed.
      auto call = fn;
      call();
    }
  });
  // Makes the managed children visible. Without this call they would stay hidden once the item is
  // added to the list.
  show_all();
}

}  // namespace zelvor
