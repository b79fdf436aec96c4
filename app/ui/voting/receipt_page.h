// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReceiptPage: the kept receipts of one voting ("Beleg"). Route ReceiptRoute. One card per
// receipt, newest first: when and to which server the ballot went, each option with the chosen
// value in words, the comments, the line saying whether the receipt verifies (checked when the
// page opens), and "Beleg exportieren".
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "pages/page.h"
#include "ui/routes.h"
#include "ui/voting/receipt_controller.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class ReceiptPage : public Page {
 public:
  ReceiptPage(const PageContext& ctx, const VotingArgs& args);

  void refresh() override;

  // "Beleg anzeigen" as the ballot and the voting list show it beside a voted voting (managed).
  static Gtk::Button* showButton(std::function<void()> onClicked);

  const std::shared_ptr<ReceiptController>& controller() const { return controller_; }
  // Per shown receipt, in screen order: its verification line and its export button.
  const std::vector<Gtk::Label*>& checkLabels() const { return checkLabels_; }
  const std::vector<Gtk::Button*>& exportButtons() const { return exportButtons_; }

 private:
  void build();
  Gtk::Widget* receiptCard(size_t index);

  std::shared_ptr<ReceiptController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<Gtk::Label*> checkLabels_;
  std::vector<Gtk::Button*> exportButtons_;
  size_t builtCount_ = static_cast<size_t>(-1);
};

}  // namespace zelvor
