// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/voting_info_card.h"

#include "ui/voting/voting_list_controller.h"

namespace zelvor {
// Builds the widgets before the CardWidget base exists, because the base takes the finished title
// tile in its Params. The private constructor below passes the result on.
VotingInfoCard::Parts VotingInfoCard::makeParts(const std::string& description, const std::string& shortDescription, const std::string& title,
                std::function<void()> onDetails) {
  // infoCard turns the three texts into the title and short description used below, plus the flag
  // that decides whether "Details" is offered.
  const auto info = VotingListController::infoCard(description, shortDescription, title);
  auto* heading = Gtk::make_managed<Gtk::Label>(info.title);
  heading->set_xalign(0);
  heading->set_line_wrap(true);
  heading->get_style_context()->add_class("info-card-title");
  Gtk::Box* column = nullptr;
  Parts parts;
  // The column is made only when it will hold something. With no short description and no details
  // it stays nullptr, and the tile shows the heading alone.
  if (!info.shortDescription.empty() || info.details) {
    column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_hexpand(true);
    if (!info.shortDescription.empty()) {
      auto* text = Gtk::make_managed<Gtk::Label>(info.shortDescription);
      text->set_xalign(0);
      text->set_line_wrap(true);
      text->get_style_context()->add_class("info-card-subtitle");
      column->pack_start(*text, Gtk::PACK_SHRINK);
    }
    if (info.details) {
      parts.details = Gtk::make_managed<Gtk::Button>(VotingListController::kDetailsButton);
      parts.details->set_relief(Gtk::RELIEF_NONE);
      parts.details->set_halign(Gtk::ALIGN_END);
      parts.details->get_style_context()->add_class("text-button");
      // onDetails is moved into the handler. An empty one makes the click do nothing instead of
      // throwing bad_function_call.
      parts.details->signal_clicked().connect([fn = std::move(onDetails)] {
        if (fn) fn();
      });
      column->pack_start(*parts.details, Gtk::PACK_SHRINK);
    }
  }
  parts.tile = CardWidget::listTileTitle(nullptr, heading, column);
  return parts;
}

VotingInfoCard::VotingInfoCard(const std::string& description, const std::string& shortDescription,
                               const std::string& title, std::function<void()> onDetails)
    : VotingInfoCard(makeParts(description, shortDescription, title, std::move(onDetails))) {}

// details_ keeps the raw pointer to the managed button for detailsButton. It stays nullptr when
// makeParts offered no details.
VotingInfoCard::VotingInfoCard(Parts parts)
    : CardWidget(CardWidget::Params{.titleTile = parts.tile}), details_(parts.details) {}

}  // namespace zelvor
