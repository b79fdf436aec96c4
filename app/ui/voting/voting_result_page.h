// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingResultPage: the counted result of a closed or finished voting. Route VotingResultRoute.
// One card: the voting's info card, the summary, and per option its name, its result marker,
// the count lines and the bar chart. The page sends no request; it only reads the voting. Its
// menu switches the simplified display, and the page follows at once.
#include <gtkmm.h>

#include <memory>

#include "pages/page.h"
#include "ui/routes.h"
#include "ui/voting/voting_result_controller.h"
#include "ui/voting/widgets/voting_menu_button.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class VotingResultPage : public Page {
 public:
  VotingResultPage(const PageContext& ctx, const VotingArgs& args);

  void refresh() override;
  const std::shared_ptr<VotingResultController>& controller() const { return controller_; }
  VotingMenuButton* menuButton() { return menu_; }
  bool slowMachine() const { return slowMachine_; }

  // The option cards in the voting's order.
  const std::vector<Gtk::Widget*>& optionCards() const { return optionCards_; }

 private:
  // Builds the card for the current display setting.
  void build();
  Gtk::Widget* summary();
  Gtk::Widget* optionCard(const VotingOption& option);
  Gtk::Widget* markerWidget(const VotingOption& option);
  Gtk::Widget* chartWidget(const VotingOption& option);

  VotingArgs args_;
  std::shared_ptr<VotingResultController> controller_;
  VotingMenuButton* menu_ = nullptr;
  bool slowMachine_ = false;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<Gtk::Widget*> optionCards_;
};

}  // namespace zelvor
