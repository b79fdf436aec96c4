// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingListItem: one voting in the voting list, a button (click, Enter, Space, the accessible
// "click"). Active items lead with a ballot icon (green with credentials), past ones with a
// narrow space; the title is bold for active ones; the trailing slot shows the status icon of a
// finished voting or the voted mark. The last opened voting is highlighted, a voted one tinted.
#include <gtkmm.h>

#include <functional>
#include <string>

namespace zelvor {

struct Voting;

class VotingListItem : public Gtk::Button {
 public:
  struct Look {
    bool active = true;        // an open voting (else a past one)
    bool withAccount = false;  // the participant has credentials for the event
    bool voted = false;
    bool lastOpened = false;
  };

  VotingListItem(const Voting& voting, Look look, std::function<void()> onTap);

  // The icon name in the trailing slot ("" when it is empty).
  const std::string& trailingIcon() const { return trailingIcon_; }

 private:
  std::string trailingIcon_;
};

}  // namespace zelvor
