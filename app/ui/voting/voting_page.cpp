// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/voting_page.h"

#include <algorithm>

#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/voting.h"
#include "objects/voting_comment.h"
#include "objects/voting_event.h"
#include "objects/voting_option.h"
#include "objects/voting_type.h"
#include "pages/page_registry.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "ui/page_navigation.h"
#include "ui/voting/consensus_color.h"
#include "ui/voting/receipt_page.h"
#include "ui/voting/widgets/comment_box.h"
#include "ui/voting/widgets/embedded_voting.h"
#include "ui/voting/widgets/vote_circle_button.h"
#include "ui/voting/widgets/vote_popup.h"
#include "ui/voting/widgets/vote_square_button.h"
#include "ui/voting/widgets/voting_icon_widget.h"
#include "ui/voting/widgets/voting_info_card.h"
#include "ui/voting/widgets/voting_menu_button.h"
#include "widgets/card_widget.h"
#include "widgets/loader_box.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {
// Builds the ballot page for one voting and keeps it in step with its VotingController. The
// constructor registers the controller under the page's route and lays out the info card, the
// option column inside a loader, and a bottom card holding the message bar, the voting-wide
// comment box and the receipt and send buttons. Each refresh() pushes the controller's state into
// these widgets: option cards are rebuilt only when the option count or the simplified-display
// flag changes, and are otherwise updated in place. Cards are made in batches, the first at once
// and the rest from an idle handler. parts_ maps option ids to the widgets refresh() updates, and
// syncing_ marks changes the page makes itself, so the toggle handlers do not send them back to
// the controller.
const PageRegistration<VotingRoute> registration([](const PageContext& ctx, const VotingArgs& args) {
  return std::make_unique<VotingPage>(ctx, args);
});
}  // namespace

// The controller is created and put into the registry under this page's route before anything
// else, because the menu button, the comment boxes and every callback below read it; without a
// voting the app bar title is an empty string.
VotingPage::VotingPage(const PageContext& ctx, const VotingArgs& args)
    : Page(ctx.routeId),
      controller_(ControllerRegistry::instance().put(std::make_shared<VotingController>(), ctx.routeId)),
      bar_(args.voting ? args.voting->title : std::string()) {
  setAppBar(bar_);
  // The display setting is copied once here; refresh() compares against this copy to notice a
  // change made through the menu.
  if (auto mc = MainController::to()) slowMachine_ = mc->slowMachine;
  // initController runs before the menu and the comment boxes are built, because both read
  // controller state such as account, voting and commentBoxes.
  controller_->initController(args.server, args.account, args.voting, args.event, ctx.routeId);
  menu_ = Gtk::make_managed<VotingMenuButton>(controller_);
  bar_.addAction(*menu_);

  if (args.voting) {
    const auto& v = *args.voting;
    column_.pack_start(*Gtk::make_managed<VotingInfoCard>(v.clientData.description, v.clientData.shortDescription,
                                                          v.title, [title = v.title, text = v.clientData.description] {
                                                            showMarkdownPage(title, text);
                                                          }),
                       Gtk::PACK_SHRINK);
  }
  column_.pack_start(options_, Gtk::PACK_SHRINK);
  body_.addPageColumn(column_);
  loader_ = Gtk::make_managed<LoaderBox>(body_);
  loader_->set_vexpand(true);

  // Below the scrolling area, always in sight: the message bar and the send button.
  bottom_.set_margin_start(8);
  bottom_.set_margin_end(8);
  bottom_.set_margin_bottom(8);
  bottom_.pack_start(errorBar_, Gtk::PACK_SHRINK);
  if (args.voting && CommentBoxController::hasVotingBox(*args.voting)) {
    // The callbacks hold a weak pointer, so a widget that outlives the controller does nothing
    // instead of reaching a freed controller.
    std::weak_ptr<VotingController> weak = controller_;
    votingComment_ = Gtk::make_managed<CommentBox>(CommentBox::Params{
        .controller = controller_->commentBoxes,
        .id = args.voting->id,
        .view = [weak]() -> std::optional<CommentBoxController::BoxView> {
          auto c = weak.lock();
          // The box is hidden (nullopt) as soon as the current voting no longer asks for a
          // voting-wide box, even though the widget was built for the voting passed in.
          if (!c || !c->voting || !CommentBoxController::hasVotingBox(*c->voting)) return std::nullopt;
          return CommentBoxController::forVoting(*c->voting);
        },
        .comment = [weak]() -> VotingComment* {
          auto c = weak.lock();
          return c && c->voting && c->voting->votingComment ? &*c->voting->votingComment : nullptr;
        },
        .subject = args.voting->title});
    bottom_.pack_start(*votingComment_, Gtk::PACK_SHRINK);
  }
  // The receipt and send buttons exist only with an account; refresh() decides whether they are
  // visible.
  if (controller_->account) {
    // A voting already voted in offers its receipt beside the ballot.
    receipt_ = ReceiptPage::showButton([weak = std::weak_ptr<VotingController>(controller_)] {
      if (auto ctl = weak.lock()) ctl->showReceipt();
    });
    bottom_.pack_start(*receipt_, Gtk::PACK_SHRINK);
    send_ = Gtk::make_managed<ButtonSubmit>(VotingController::kSendButton, true, false, nullptr,
                                            ButtonMain::styleVoting);
    bottom_.pack_start(*send_, Gtk::PACK_SHRINK);
  }
  // The loader wraps the scrolling body and takes all spare height; the bottom card keeps its
  // natural size below it.
  page_.pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
  bottomCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &bottom_});
  page_.pack_start(*bottomCard_, Gtk::PACK_SHRINK);
  // The vote pop-up lies over the whole ballot.
  overlay_.add(page_);
  pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Binding comes last, after every widget the page updates has been created.
  bindController(controller_);
}

Task<bool> VotingPage::onWillPop() {
  // Copying the shared pointer keeps the controller alive across the suspension, even if the page
  // is destroyed while the question is open.
  auto controller = controller_;
  co_return co_await controller->onWillPop();
}

// Used both to decide whether consensus-10 gets an inline row and as the flag passed to that row.
bool VotingPage::showInlineConsensus() const {
  // A desktop window has room for the row of eleven; the simplified display leaves it out.
  return !slowMachine_;
}

// Returns nullptr both for an unknown id and for an option whose card has no comment box; options
// whose cards the idle handler has not built yet are unknown too.
CommentBox* VotingPage::commentBoxOf(const std::string& optionId) {
  auto it = parts_.find(optionId);
  return it == parts_.end() ? nullptr : it->second.comment;
}

EmbeddedVoting* VotingPage::rowOf(const std::string& optionId) {
  auto it = parts_.find(optionId);
  return it == parts_.end() ? nullptr : it->second.row;
}

void VotingPage::refresh() {
  const auto& c = *controller_;
  // The menu changed the simplified display: the option cards are built anew.
  const auto mc = MainController::to();
  const bool slow = mc && mc->slowMachine;
  if (slow != slowMachine_) {
    slowMachine_ = slow;
    // The largest size_t matches no real option count, so the check below always rebuilds; for
    // example, 5 options never equal it.
    builtOptions_ = static_cast<size_t>(-1);
  }
  // Rebuilding depends only on the number of options: a change that keeps the count keeps the
  // existing cards, and only their values are updated below.
  if (c.voting && c.voting->options.size() != builtOptions_) buildOptions();
  // While syncing_ is set, the toggled handlers of the radio and check buttons ignore the
  // set_active calls made here, so pushing state into the widgets never calls back into the
  // controller.
  syncing_ = true;
  if (c.voting)
    for (const auto& option : c.voting->options) {
      auto it = parts_.find(option.id);
      // Options whose cards are still waiting for the idle handler are skipped; those cards read
      // the current state when they are made.
      if (it == parts_.end()) continue;
      auto& parts = it->second;
      // Rows keep their widgets (and the keyboard focus); only the chosen value moves.
      if (parts.row) parts.row->setVote(option.vote);
      // set_active is called only when the state really differs, which avoids needless toggled
      // signals.
      if (parts.radio && parts.radio->get_active() != (c.selectedOptionId == option.id))
        parts.radio->set_active(c.selectedOptionId == option.id);
      if (parts.check && parts.check->get_active() != option.vote.has_value())
        parts.check->set_active(option.vote.has_value());
      // Circle and thumb markers have no setter, so the trailing area is emptied and drawn again
      // from the new vote.
      if (parts.trailing && !parts.radio && !parts.check) fillTrailing(option, parts);
      // A vote may make a comment mandatory or close an empty one.
      if (parts.comment) parts.comment->redraw();
    }
  syncing_ = false;
  if (votingComment_) votingComment_->redraw();
  if (send_) {
    send_->set_visible(c.showSendButton());
    std::weak_ptr<VotingController> weak = controller_;
    // The click handler is handed over anew on each refresh, together with the current waiting
    // flag.
    send_->update(true, c.serverResponse.waiting, [weak] {
      if (auto ctl = weak.lock()) ctl->onSend();
    });
  }
  if (receipt_) receipt_->set_visible(c.showReceiptButton());
  errorBar_.update(ErrorBarInput::from(&c.serverResponse, c.errorMessage ? &*c.errorMessage : nullptr));
  // Without a send button or a comment box the card below would be empty.
  bottomCard_->set_visible((send_ && send_->get_visible()) || votingComment_ || c.errorMessage);
  // The spinner shows only while a request is pending and there are no options to show yet; a
  // voting that already has options keeps them visible during later requests.
  loader_->setLoading(c.serverResponse.waiting && c.voting && c.voting->options.empty());
}

// Disconnecting the idle source keeps buildMoreCards from running on a destroyed page.
VotingPage::~VotingPage() { moreCards_.disconnect(); }

// Called only while controller_->voting is set (see refresh), because it reads the options
// directly.
void VotingPage::buildOptions() {
  moreCards_.disconnect();
  // Destroying the old cards leaves the pointers in parts_ dangling, so the map is cleared next;
  // the radio group is also restarted, so new radio buttons do not join the old group.
  for (auto* child : options_.get_children()) gtk_widget_destroy(child->gobj());
  parts_.clear();
  radioGroup_ = Gtk::RadioButton::Group();
  builtOptions_ = controller_->voting->options.size();
  nextOption_ = 0;
  // A window's worth of cards at once, so the ballot shows at once; a long ballot gets its
  // other cards while the main loop is idle.
  buildCards(kFirstCards);
  // Example: 30 options give 12 cards here, then 8 per idle call (20, 28, 30), and the handler
  // stops once it returns false.
  if (!allCardsBuilt())
    moreCards_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &VotingPage::buildMoreCards), Glib::PRIORITY_LOW);
}

bool VotingPage::allCardsBuilt() const {
  // A missing voting also counts as complete.
  return !controller_->voting || nextOption_ >= controller_->voting->options.size();
}

void VotingPage::buildCards(size_t count) {
  const auto& options = controller_->voting->options;
  // min keeps the last batch inside the list: starting at 28 with a count of 8 on 30 options, end
  // is 30.
  const size_t end = std::min(options.size(), nextOption_ + count);
  for (; nextOption_ < end; ++nextOption_) {
    auto* card = optionCard(options[nextOption_]);
    options_.pack_start(*card, Gtk::PACK_SHRINK);
    // Each card is shown on its own, because it is added after the page's show_all().
    card->show_all();
  }
}

bool VotingPage::buildMoreCards() {
  // The options changed meanwhile: refresh() builds them anew.
  if (!controller_->voting || controller_->voting->options.size() != builtOptions_) return false;
  buildCards(kCardsPerIdle);
  return !allCardsBuilt();
}

void VotingPage::fillTrailing(const VotingOption& option, OptionParts& parts) {
  // The trailing box is cleared first, so a call from refresh() replaces the marker instead of
  // adding a second one.
  for (auto* child : parts.trailing->get_children()) gtk_widget_destroy(child->gobj());
  const auto& type = controller_->voting->type;
  std::weak_ptr<VotingController> weak = controller_;
  const std::string id = option.id;
  if (VotingType::isConsensus(type)) {
    std::function<void()> onTap;
    // Only these two consensus types open the pop-up; any other consensus type gets a circle with
    // an empty onTap.
    if (type == "consensus-5" || type == "consensus-10") {
      onTap = [this, weak, id] {
        auto c = weak.lock();
        if (!c) return;
        // The option is looked up by id when tapped, so the pop-up gets its current vote rather
        // than the vote at build time.
        for (const auto& o : c->voting->options)
          if (o.id == id)
            VotePopup::open(
                overlay_, c->voting->type, o.name, o,
                [weak](const std::string& optionId, int64_t value) {
                  if (auto ctl = weak.lock()) ctl->setVotingValued(optionId, value);
                },
                slowMachine_, nullptr);
      };
    }
    // The circle's colour comes from the type and the current vote, so a new vote needs this
    // widget rebuilt.
    auto* circle = VotingIconWidget::middle(slowMachine_)
                       .circleButtonWidget(option.vote, ConsensusColor::consensuColor(type, option.vote), onTap);
    parts.trailing->pack_end(*circle, Gtk::PACK_SHRINK);
  } else if (type == "yes-no-rating") {
    parts.trailing->pack_end(*VotingIconWidget::middle(slowMachine_).squareButtonWidget(option.vote, nullptr, true),
                             Gtk::PACK_SHRINK);
  }
  parts.trailing->show_all();
}

Gtk::Widget* VotingPage::optionCard(const VotingOption& option) {
  const auto& c = *controller_;
  const auto& type = c.voting->type;
  OptionParts parts;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  box->get_style_context()->add_class("option-result");
  box->pack_start(*Widgets::wrapLabel(option.name, "option-result-name"), Gtk::PACK_SHRINK);
  if (!option.clientData.shortDescription.empty())
    box->pack_start(*Widgets::wrapLabel(option.clientData.shortDescription, "voting-subtitle"), Gtk::PACK_SHRINK);

  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  head->pack_start(*Widgets::wrapLabel(c.votingTileTitle(), "vote-line-title"), Gtk::PACK_EXPAND_WIDGET);
  parts.trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  head->pack_end(*parts.trailing, Gtk::PACK_SHRINK);
  std::weak_ptr<VotingController> weak = controller_;
  const std::string id = option.id;
  // Each card gets either a radio button, a check box or a trailing marker; refresh() relies on
  // this to decide whether to call fillTrailing.
  if (type == "single-choice") {
    parts.radio = Gtk::make_managed<Gtk::RadioButton>(radioGroup_);
    // The button has no label, so it gets the option name as its accessible name.
    parts.radio->get_accessible()->set_name(option.name);
    parts.radio->set_active(c.selectedOptionId == option.id);
    parts.radio->signal_toggled().connect([this, weak, id, radio = parts.radio] {
      // Only the button that becomes active reports; the one the group turns off is ignored, so
      // one choice gives one call.
      if (syncing_ || !radio->get_active()) return;
      if (auto ctl = weak.lock()) ctl->setVotingSingleChoice(id);
    });
    parts.trailing->pack_end(*parts.radio, Gtk::PACK_SHRINK);
  } else if (VotingType::isMultipleChoice(type)) {
    parts.check = Gtk::make_managed<Gtk::CheckButton>();
    parts.check->get_accessible()->set_name(option.name);
    parts.check->set_active(option.vote.has_value());
    parts.check->signal_toggled().connect([this, weak, id, check = parts.check] {
      if (syncing_) return;
      auto ctl = weak.lock();
      if (!ctl) return;
      // When the controller refuses the tick, the box is unticked under syncing_, so this handler
      // does not run again for its own undo.
      if (!ctl->setVotingMultiple(id, check->get_active())) {
        // Put the box back without firing again, then say why.
        syncing_ = true;
        check->set_active(false);
        syncing_ = false;
        // The alert is started only when the platform offers a dialog service; the message ends
        // with the count the controller requests.
        if (auto dialogs = Platform::instance().dialogs)
          spawn(dialogs->alert("", VotingController::kTooManyOptions + std::to_string(ctl->requestedVotesCount()),
                               "ok"),
                "tooManyOptions");
      }
    });
    parts.trailing->pack_end(*parts.check, Gtk::PACK_SHRINK);
  } else {
    fillTrailing(option, parts);
  }
  box->pack_start(*head, Gtk::PACK_SHRINK);

  // The inline row below the vote line, where the type and the display ask for one.
  const bool row = type == "yes-no-rating" || type == "consensus-3" ||
                   (type == "consensus-5" && !slowMachine_) || (type == "consensus-10" && showInlineConsensus());
  if (row) {
    auto* embedded = Gtk::make_managed<EmbeddedVoting>(
        type, option,
        [weak](const std::string& optionId, int64_t value) {
          if (auto ctl = weak.lock()) ctl->setVotingValued(optionId, value);
        },
        slowMachine_, showInlineConsensus());
    // A row with nothing to show is dropped and parts.row stays nullptr, so refresh() and rowOf
    // skip it.
    if (!embedded->empty()) {
      box->pack_start(*embedded, Gtk::PACK_SHRINK);
      parts.row = embedded;
    }
  }
  if (CommentBoxController::hasOptionBox(*c.voting, option)) {
    parts.comment = Gtk::make_managed<CommentBox>(CommentBox::Params{
        .controller = c.commentBoxes,
        .id = option.id,
        .view = [weak, id]() -> std::optional<CommentBoxController::BoxView> {
          auto ctl = weak.lock();
          // Without comment rules the option's box is hidden, even when the option has a comment.
          VotingOption* o = ctl && ctl->voting && ctl->voting->commentRules ? ctl->optionById(id) : nullptr;
          if (!o || !o->comment) return std::nullopt;
          return CommentBoxController::forOption(*ctl->voting->commentRules, *o);
        },
        .comment = [weak, id]() -> VotingComment* {
          auto ctl = weak.lock();
          VotingOption* o = ctl ? ctl->optionById(id) : nullptr;
          return o && o->comment ? &*o->comment : nullptr;
        },
        .subject = option.name});
    box->pack_start(*parts.comment, Gtk::PACK_SHRINK);
  }
  // The parts are stored by value under the option id; a second option with the same id replaces
  // the first one's entry.
  parts_[option.id] = parts;
  return box;
}

}  // namespace zelvor
