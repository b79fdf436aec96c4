// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/voting_list_page.h"

#include "controller/controller_registry.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "pages/page_registry.h"
#include "ui/routes.h"
#include "ui/voting/receipt_page.h"
#include "ui/voting/widgets/voting_info_card.h"
#include "widgets/card_widget.h"
#include "widgets/loader_box.h"

namespace zelvor {
namespace {
// This registers the factory that builds a fresh page, and its controller, for each
// `VotingListRoute` pushed.
const PageRegistration<VotingListRoute> registration([](const PageContext& ctx, const EventObj& obj) {
  return std::make_unique<VotingListPage>(ctx, obj);
});

Gtk::Label* headline(const char* text, bool bold) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  // `bold` only picks the CSS class; the text is left as it is.
  l->get_style_context()->add_class(bold ? "voting-headline-active" : "voting-headline-past");
  return l;
}
}  // namespace

VotingListPage::VotingListPage(const PageContext& ctx, const EventObj& obj)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<VotingListController>(), ctx.routeId)),
      bar_(obj.event ? obj.event->name : std::string()) {
  setAppBar(bar_);
  refresh_ = iconButton("view-refresh-symbolic", kRefreshName);
  // The weak pointer lets the button outlive the controller without keeping it alive.
  refresh_->signal_clicked().connect([weak = std::weak_ptr<VotingListController>(controller_)] {
    if (auto c = weak.lock()) c->refresh();
  });
  bar_.addAction(*refresh_);

  // The controller is initialised before the first frame callback, which starts the first refresh.
  controller_->initController(obj.server, obj.account, obj.event);
  if (obj.event) {
    const auto& data = obj.event->clientData;
    // The card is made only with an event, and its "Details" callback copies the title and
    // description as they are now.
    info_ = Gtk::make_managed<VotingInfoCard>(
        data.description, data.shortDescription, obj.event->name,
        [weak = std::weak_ptr<VotingListController>(controller_), title = obj.event->name,
         text = data.description] {
          if (auto c = weak.lock()) c->showDetails(title, text);
        });
  }

  // The packing order is the screen order: message bar, info card, then the voting cards.
  column_.pack_start(errorBar_, Gtk::PACK_SHRINK);
  if (info_) column_.pack_start(*info_, Gtk::PACK_SHRINK);
  column_.pack_start(listArea_, Gtk::PACK_SHRINK);
  body_.addPageColumn(column_);
  loader_ = Gtk::make_managed<LoaderBox>(body_);
  loader_->set_vexpand(true);
  pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  bindController(controller_);
  // The first refresh waits for the first frame, so the empty page draws before the request
  // begins.
  afterFirstFrame([weak = std::weak_ptr<VotingListController>(controller_)] {
    if (auto c = weak.lock()) c->onPostFrameCallback();
  });
}

Task<bool> VotingListPage::onWillPop() { co_return controller_->onWillPop(); }

void VotingListPage::refresh() {
  const auto& c = *controller_;
  // The key covers all that `rebuild` draws. For example, a loaded list with no votings gives
  // "L\n|\n|\n", and a voted, not last-opened open voting "7" titled "A" with short text "x" adds
  // "7\tA\topenv-\tx\n".
  std::string key = std::string(c.listLoaded ? "L" : "-") + '\n';
  for (const auto* list : {&c.activeVotings, &c.pastVotings}) {
    for (const auto& v : *list)
      key += v->id + '\t' + v->title + '\t' + v->status + (c.isVoted(*v) ? "v" : "-") +
             (v == c.lastOpenedVoting ? "o" : "-") + '\t' + v->clientData.shortDescription + '\n';
    key += "|\n";
  }
  if (!built_ || key != listKey_) {
    built_ = true;
    listKey_ = key;
    rebuild();
  }
  // The message bar and the veil are refreshed on every call, even when the list is not rebuilt.
  errorBar_.update(ErrorBarInput::from(&c.serverResponse, c.errorMessage ? &*c.errorMessage : nullptr));
  loader_->setLoading(c.serverResponse.waiting);
}

Gtk::Widget* VotingListPage::emptyLine() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(VotingListController::kEmptyLine);
  text->set_xalign(0);
  text->set_line_wrap(true);
  row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  return row;
}

void VotingListPage::rebuild() {
  // Destroying the children frees the old items, so the pointer caches are cleared with them
  // before anything new is built.
  for (auto* child : listArea_.get_children()) gtk_widget_destroy(child->gobj());
  items_.clear();
  receiptButtons_.clear();
  activeCard_ = pastCard_ = emptyCard_ = nullptr;
  const auto& c = *controller_;
  std::weak_ptr<VotingListController> weak = controller_;

  // Each item and its receipt button call the controller through the weak pointer only.
  auto itemList = [&](const std::vector<std::shared_ptr<Voting>>& votings, bool active, Gtk::Box& into) {
    for (const auto& v : votings) {
      VotingListItem::Look look{.active = active,
                                .withAccount = c.account != nullptr,
                                .voted = c.isVoted(*v),
                                .lastOpened = v == c.lastOpenedVoting};
      auto* item = Gtk::make_managed<VotingListItem>(*v, look, [weak, v] {
        if (auto ctl = weak.lock()) ctl->onGoToVoting(v);
      });
      into.pack_start(*item, Gtk::PACK_SHRINK);
      // This adds a receipt button under an item only when the voting is voted and there is an
      // account; the button sits before the separator.
      if (look.voted && look.withAccount) {
        auto* receipt = ReceiptPage::showButton([weak, v] {
          if (auto ctl = weak.lock()) ctl->showReceipt(v);
        });
        into.pack_start(*receipt, Gtk::PACK_SHRINK);
        receiptButtons_.push_back(receipt);
      }
      into.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
      items_.push_back(item);
    }
  };

  // With any votings, the active card always shows, holding the empty line when none are active.
  // With none, the empty card shows only once a list has loaded, so nothing shows before the first
  // reply.
  if (!c.activeVotings.empty() || !c.pastVotings.empty()) {
    auto* active = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    active->pack_start(*headline(VotingListController::kActiveHeadline, true), Gtk::PACK_SHRINK);
    if (c.activeVotings.empty())
      active->pack_start(*emptyLine(), Gtk::PACK_SHRINK);
    else
      itemList(c.activeVotings, true, *active);
    activeCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = active});
    listArea_.pack_start(*activeCard_, Gtk::PACK_SHRINK);
    if (!c.pastVotings.empty()) {
      auto* past = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
      // The gap appears only when active items stand above the past card.
      if (!c.activeVotings.empty()) past->set_margin_top(30);
      past->pack_start(*headline(VotingListController::kPastHeadline, false), Gtk::PACK_SHRINK);
      // Past items come in sorted order, so `items_` holds the active items in server order, then
      // the past ones sorted.
      itemList(c.pastVotingsSorted(), false, *past);
      pastCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = past});
      listArea_.pack_start(*pastCard_, Gtk::PACK_SHRINK);
    }
  } else if (c.listLoaded) {
    emptyCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = emptyLine()});
    listArea_.pack_start(*emptyCard_, Gtk::PACK_SHRINK);
  }
  // This is needed because these widgets were made after the constructor's `show_all`.
  listArea_.show_all();
}

}  // namespace zelvor
