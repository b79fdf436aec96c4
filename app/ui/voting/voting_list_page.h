// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingListPage: the votings of one event. Route VotingListRoute with the server, the account
// (or none) and the event. It makes the VotingListController for its route; the body holds the
// message bar, the event's info card, the active card and the past card (or the empty line;
// a voted voting offers "Beleg anzeigen" under its item),
// under the veil while the list is fetched. Back lets the home reload its events.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/page.h"
#include "ui/home/event_obj.h"
#include "ui/voting/voting_list_controller.h"
#include "ui/voting/widgets/voting_list_item.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class CardWidget;
class LoaderBox;
class VotingInfoCard;

class VotingListPage : public Page {
 public:
  static constexpr const char* kRefreshName = "Aktualisieren";

  VotingListPage(const PageContext& ctx, const EventObj& obj);

  void refresh() override;
  Task<bool> onWillPop() override;

  const std::shared_ptr<VotingListController>& controller() const { return controller_; }
  Gtk::Button& refreshButton() { return *refresh_; }
  LoaderBox& loaderBox() { return *loader_; }
  VotingInfoCard* infoCard() { return info_; }
  // The items in screen order (active first, then past).
  const std::vector<VotingListItem*>& items() const { return items_; }
  // "Beleg anzeigen" under each voted voting, in screen order.
  const std::vector<Gtk::Button*>& receiptButtons() const { return receiptButtons_; }
  // Shown cards (nullptr when not shown).
  CardWidget* activeCard() { return activeCard_; }
  CardWidget* pastCard() { return pastCard_; }
  CardWidget* emptyCard() { return emptyCard_; }

 private:
  void rebuild();
  Gtk::Widget* emptyLine();

  std::shared_ptr<VotingListController> controller_;
  MyAppBar bar_;
  Gtk::Button* refresh_ = nullptr;
  ScrollBody body_;
  LoaderBox* loader_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  ErrorMessageSnackBar errorBar_;
  VotingInfoCard* info_ = nullptr;
  Gtk::Box listArea_{Gtk::ORIENTATION_VERTICAL, 8};
  CardWidget* activeCard_ = nullptr;
  CardWidget* pastCard_ = nullptr;
  CardWidget* emptyCard_ = nullptr;
  std::vector<VotingListItem*> items_;
  std::vector<Gtk::Button*> receiptButtons_;
  std::string listKey_;
  bool built_ = false;
};

}  // namespace zelvor
