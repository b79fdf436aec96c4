#pragma once
// VotingResultPage: the counted result of a closed or finished voting. Route VotingResultRoute.
// One card: the voting's info card, the summary, and per option its name, its result marker,
// the count lines and the bar chart. The page sends no request; it only reads the voting.
#include <gtkmm.h>

#include <memory>

#include "pages/page.h"
#include "ui/routes.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class VotingResultPage : public Page {
 public:
  VotingResultPage(const PageContext& ctx, const VotingArgs& args);

  // The option cards in the voting's order.
  const std::vector<Gtk::Widget*>& optionCards() const { return optionCards_; }

 private:
  Gtk::Widget* summary();
  Gtk::Widget* optionCard(const VotingOption& option);
  Gtk::Widget* markerWidget(const VotingOption& option);
  Gtk::Widget* chartWidget(const VotingOption& option);

  VotingArgs args_;
  bool slowMachine_ = false;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<Gtk::Widget*> optionCards_;
};

}  // namespace zelvor
