// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/receipt_page.h"

#include "async/async.h"
#include "controller/controller_registry.h"
#include "objects/voting.h"
#include "pages/page_registry.h"
#include "widgets/button_main.h"
#include "widgets/card_widget.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {
// Registers the factory that builds this page each time ReceiptRoute is pushed with its voting
// arguments.
const PageRegistration<ReceiptRoute> registration([](const PageContext& ctx, const VotingArgs& args) {
  return std::make_unique<ReceiptPage>(ctx, args);
});

Gtk::Label* label(const std::string& text, const char* styleClass) {
  auto* l = Widgets::wrapLabel(text, styleClass);
  // Left-aligned and selectable, so the receipt's text can be copied.
  l->set_xalign(0);
  l->set_selectable(true);
  return l;
}
}  // namespace

// The controller is put into the registry under this route's id. The app bar title adds the
// voting's title when a voting is given.
ReceiptPage::ReceiptPage(const PageContext& ctx, const VotingArgs& args)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<ReceiptController>(), ctx.routeId)),
      bar_(std::string(ReceiptController::kTitle) +
           (args.voting ? ": " + args.voting->title : std::string())) {
  setAppBar(bar_);
  // Verified anew each time the page opens.
  controller_->initController(args.server, args.event, args.voting);
  body_.addPageColumn(column_);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  // build reads shown, which initController has already filled.
  build();
  show_all();
  // Bound after the first build, so later controller updates come through refresh.
  bindController(controller_);
}

Gtk::Button* ReceiptPage::showButton(std::function<void()> onClicked) {
  auto* button = Gtk::make_managed<Gtk::Button>(ReceiptController::kShowButton);
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_halign(Gtk::ALIGN_END);
  button->signal_clicked().connect(std::move(onClicked));
  return button;
}

void ReceiptPage::refresh() {
  // Rebuilds only when the number of receipts changed. builtCount_ starts at the largest size_t,
  // so the first comparison always differs.
  if (controller_->shown.size() != builtCount_) build();
}

void ReceiptPage::build() {
  // Children are destroyed, not only removed, because they are managed widgets held by the column.
  for (auto* child : column_.get_children()) gtk_widget_destroy(child->gobj());
  // The kept pointers refer to the destroyed widgets, so they are dropped before the new cards add
  // theirs.
  checkLabels_.clear();
  exportButtons_.clear();
  const auto& c = *controller_;
  builtCount_ = c.shown.size();
  // With no receipt, a single card with the explanation fills the column.
  if (c.shown.empty()) {
    column_.pack_start(*Gtk::make_managed<CardWidget>(
                           CardWidget::Params{.child = label(ReceiptController::kNoReceipt, "body-text")}),
                       Gtk::PACK_SHRINK);
  }
  for (size_t i = 0; i < c.shown.size(); ++i) column_.pack_start(*receiptCard(i), Gtk::PACK_SHRINK);
  column_.show_all();
}

Gtk::Widget* ReceiptPage::receiptCard(size_t index) {
  const auto& s = controller_->shown[index];
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  // The first card is the newest receipt.
  box->pack_start(
      *label(index == 0 ? ReceiptController::kLatest : ReceiptController::kEarlier, "option-result-name"),
      Gtk::PACK_SHRINK);
  box->pack_start(*label("Gesendet am " + s.dateText, "body-text"), Gtk::PACK_SHRINK);
  box->pack_start(*label("An den Server " + s.receipt.serverUrl, "body-text"), Gtk::PACK_SHRINK);

  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_column_spacing(12);
  grid->set_row_spacing(4);
  grid->set_margin_top(6);
  int row = 0;
  for (const auto& line : s.lines) {
    grid->attach(*label(line.option, "body-text"), 0, row);
    grid->attach(*label("\u2192 " + line.value, "option-result-name"), 1, row);
    ++row;
    // A comment gets its own indented row under its option, spanning both columns.
    if (!line.comment.empty()) {
      auto* comment = label("Kommentar: " + line.comment, "voting-subtitle");
      comment->set_margin_start(16);
      grid->attach(*comment, 0, row, 2, 1);
      ++row;
    }
  }
  box->pack_start(*grid, Gtk::PACK_SHRINK);
  if (!s.votingComment.empty())
    box->pack_start(
        *label(std::string(ReceiptController::kVotingComment) + ": " + s.votingComment, "voting-subtitle"),
        Gtk::PACK_SHRINK);

  // The tick or cross and the green or error style follow the same check.ok() that checkLine uses.
  auto* check = label((s.check.ok() ? "\u2714 " : "\u2716 ") + ReceiptController::checkLine(s.check),
                      s.check.ok() ? "status-green" : "error-text");
  check->set_margin_top(6);
  box->pack_start(*check, Gtk::PACK_SHRINK);
  checkLabels_.push_back(check);

  auto* exportButton = Gtk::make_managed<ButtonMain>(
      ReceiptController::kExportButton, [weak = std::weak_ptr<ReceiptController>(controller_), index] {
        if (auto c = weak.lock()) c->spawnOwned(c->exportReceipt(index));
      });
  box->pack_start(*exportButton, Gtk::PACK_SHRINK);
  exportButtons_.push_back(exportButton);
  return Gtk::make_managed<CardWidget>(CardWidget::Params{.child = box});
}

}  // namespace zelvor
