// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/voting_result_page.h"

#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/voting.h"
#include "objects/voting_option.h"
#include "pages/page_registry.h"
#include "ui/voting/consensus_color.h"
#include "ui/voting/option_result_view.h"
#include "ui/page_navigation.h"
#include "ui/voting/widgets/vote_circle_button.h"
#include "ui/voting/widgets/vote_square_button.h"
#include "ui/voting/widgets/voting_icon_widget.h"
#include "ui/voting/widgets/voting_info_card.h"
#include "ui/voting/widgets/voting_menu_button.h"
#include "widgets/card_widget.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {
// Builds the read-only result page for one voting. The constructor registers a
// VotingResultController, adds the menu button and lays out the content through build(). build()
// clears the column and creates one card holding the info card, a summary and one card per option,
// recording the option cards in voting order. Each option card takes its texts, marker and chart
// columns from OptionResultView and turns them into widgets. refresh() rebuilds everything only
// when the simplified-display flag has changed, since that flag picks the icon sizes.
const PageRegistration<VotingResultRoute> registration([](const PageContext& ctx, const VotingArgs& args) {
  return std::make_unique<VotingResultPage>(ctx, args);
});

// A bar of the chart, drawn in its own colour.
Gtk::Widget* bar(double height, uint32_t argb) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  // The height is rounded to the nearest pixel, so 12.6 gives 13; end alignment lets bars of
  // different heights share a baseline.
  area->set_size_request(24, static_cast<int>(height + 0.5));
  area->set_valign(Gtk::ALIGN_END);
  area->set_halign(Gtk::ALIGN_CENTER);
  area->signal_draw().connect([argb](const Cairo::RefPtr<Cairo::Context>& cr) {
    // The channels are taken from the packed value with alpha in the top byte, then red, green and
    // blue: 0x80FF0000 paints red at about half opacity.
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
    cr->paint();
    // Returning true stops other draw handlers for this area.
    return true;
  });
  return area;
}
}  // namespace

VotingResultPage::VotingResultPage(const PageContext& ctx, const VotingArgs& args)
    : Page(ctx.routeId),
      args_(args),
      controller_(ControllerRegistry::instance().put(std::make_shared<VotingResultController>(), ctx.routeId)),
      bar_(args.voting ? args.voting->title : std::string()) {
  setAppBar(bar_);
  // The controller keeps only the voting; the page itself draws everything from args_.
  controller_->initController(args.server, args.account, args.event, args.voting);
  menu_ = Gtk::make_managed<VotingMenuButton>(controller_);
  bar_.addAction(*menu_);
  body_.addPageColumn(column_);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  build();
  show_all();
  bindController(controller_);
}

void VotingResultPage::refresh() {
  // The menu changed the simplified display: the markers and charts are drawn anew.
  const auto mc = MainController::to();
  // A refresh that leaves the flag unchanged keeps the existing widgets.
  if ((mc && mc->slowMachine) != slowMachine_) build();
}

void VotingResultPage::build() {
  // Without a MainController the previous setting is kept.
  if (auto mc = MainController::to()) slowMachine_ = mc->slowMachine;
  // The old widgets are destroyed and optionCards_ is cleared together, so the vector never points
  // at destroyed cards.
  for (auto* child : column_.get_children()) gtk_widget_destroy(child->gobj());
  optionCards_.clear();
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  // Without a voting the page shows an empty card; summary() and the option cards dereference
  // args_.voting, so they are built only inside this branch.
  if (args_.voting) {
    const auto& v = *args_.voting;
    card->pack_start(*Gtk::make_managed<VotingInfoCard>(v.clientData.description, v.clientData.shortDescription,
                                                        v.title, [title = v.title, text = v.clientData.description] {
                                                          showMarkdownPage(title, text);
                                                        }),
                     Gtk::PACK_SHRINK);
    card->pack_start(*summary(), Gtk::PACK_SHRINK);
    for (const auto& option : v.options) {
      auto* item = optionCard(option);
      optionCards_.push_back(item);
      card->pack_start(*item, Gtk::PACK_SHRINK);
    }
  }
  column_.pack_start(*Gtk::make_managed<CardWidget>(CardWidget::Params{.child = card}), Gtk::PACK_SHRINK);
  column_.show_all();
}

Gtk::Widget* VotingResultPage::summary() {
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  lines->pack_start(*Widgets::wrapLabel(OptionResultView::participantsLine(*args_.voting)), Gtk::PACK_SHRINK);
  lines->pack_start(*Widgets::wrapLabel(OptionResultView::invalidLine(*args_.voting)), Gtk::PACK_SHRINK);
  return Gtk::make_managed<CardWidget>(CardWidget::Params{
      .title = OptionResultView::kSummaryTitle, .spaceBeforeChild = true, .child = lines});
}

Gtk::Widget* VotingResultPage::markerWidget(const VotingOption& option) {
  const auto& v = *args_.voting;
  const auto m = OptionResultView::marker(v, option);
  // Each marker kind maps to one widget; none falls through to nullptr, and the caller then leaves
  // the head without a marker.
  switch (m.kind) {
    case OptionResultView::MarkerKind::consensusCircle: {
      auto iw = VotingIconWidget::middleResult(slowMachine_);
      auto* circle = iw.circleButtonWidget(m.value, m.colourIndex, nullptr, m.label, true);
      circle->get_accessible()->set_name("Durchschnittlicher Widerstand " + m.label + " – " + option.name);
      return circle;
    }
    case OptionResultView::MarkerKind::thumb:
      return VotingIconWidget::middleResult(slowMachine_).squareButtonWidget(m.value, nullptr, true, {}, true);
    case OptionResultView::MarkerKind::count: {
      auto* count = Widgets::wrapLabel(m.label, m.winner ? "result-count-winner" : "result-count");
      // Screen readers hear the winner note only on the winning count; other counts get an empty
      // description.
      count->get_accessible()->set_description(m.winner ? "meiste Stimmen" : "");
      return count;
    }
    case OptionResultView::MarkerKind::none:
      break;
  }
  return nullptr;
}

Gtk::Widget* VotingResultPage::chartWidget(const VotingOption& option) {
  const auto columns = OptionResultView::chart(*args_.voting, option);
  // With no columns, no chart row is added at all.
  if (columns.empty()) return nullptr;
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->set_halign(Gtk::ALIGN_CENTER);
  auto iw = VotingIconWidget::small(slowMachine_);
  for (const auto& c : columns) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    col->set_valign(Gtk::ALIGN_END);
    auto* count = Widgets::wrapLabel(std::to_string(c.count), "chart-count");
    count->set_xalign(0.5);  // over the middle of its bar
    col->pack_start(*count, Gtk::PACK_SHRINK);
    col->pack_start(*bar(c.barHeight, c.barColour), Gtk::PACK_SHRINK);
    Gtk::Widget* button = nullptr;
    // Example: a column on a consensus voting gets a circle even when its colourIndex is 0; other
    // columns without a colour index get a labelled square.
    if (c.colourIndex || OptionResultView::isConsensus(args_.voting->type))
      button = iw.circleButtonWidget(c.value, c.colourIndex, nullptr, {}, true);
    else
      button = iw.squareButtonWidget(c.value, nullptr, false, c.label, true);
    col->pack_start(*button, Gtk::PACK_SHRINK);
    // Each column tells screen readers what it shows.
    col->get_accessible()->set_name(c.label + ": " + std::to_string(c.count));
    row->pack_start(*col, Gtk::PACK_SHRINK);
  }
  return row;
}

Gtk::Widget* VotingResultPage::optionCard(const VotingOption& option) {
  const auto& v = *args_.voting;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  box->get_style_context()->add_class("option-result");
  box->pack_start(*Widgets::wrapLabel(option.name, "option-result-name"), Gtk::PACK_SHRINK);
  if (!option.clientData.shortDescription.empty())
    box->pack_start(*Widgets::wrapLabel(option.clientData.shortDescription, "voting-subtitle"), Gtk::PACK_SHRINK);
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  head->pack_start(*Widgets::wrapLabel(OptionResultView::tileTitle(v.type), "option-result-name"), Gtk::PACK_EXPAND_WIDGET);
  if (auto* marker = markerWidget(option)) head->pack_end(*marker, Gtk::PACK_SHRINK);
  box->pack_start(*head, Gtk::PACK_SHRINK);
  // The votes and abstentions lines appear on every option card, whatever the voting type.
  box->pack_start(*Widgets::wrapLabel(OptionResultView::votesLine(v, option)), Gtk::PACK_SHRINK);
  box->pack_start(*Widgets::wrapLabel(OptionResultView::abstentionsLine(v, option)), Gtk::PACK_SHRINK);
  if (auto* chart = chartWidget(option)) box->pack_start(*chart, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace zelvor
