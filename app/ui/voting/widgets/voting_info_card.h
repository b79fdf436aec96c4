// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingInfoCard: the card with an event's or a voting's title, its short description and, for
// a description with text, the button "Details" that shows the description as a page.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "widgets/card_widget.h"

namespace zelvor {

class VotingInfoCard : public CardWidget {
 public:
  // onDetails: runs on "Details" (offered only when the trimmed description is not empty).
  VotingInfoCard(const std::string& description, const std::string& shortDescription, const std::string& title,
                 std::function<void()> onDetails);

  // The "Details" button (nullptr when none is offered).
  Gtk::Button* detailsButton() { return details_; }

 private:
  struct Parts {
    Gtk::Widget* tile = nullptr;
    Gtk::Button* details = nullptr;
  };
  static Parts makeParts(const std::string& description, const std::string& shortDescription,
                         const std::string& title, std::function<void()> onDetails);
  explicit VotingInfoCard(Parts parts);
  Gtk::Button* details_ = nullptr;
};

}  // namespace zelvor
