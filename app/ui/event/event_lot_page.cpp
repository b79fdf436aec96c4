// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/event/event_lot_page.h"

#include "objects/voting_event.h"
#include "pages/page_registry.h"
#include "ui/page_navigation.h"
#include "ui/routes.h"
#include "utils/masked_input_formatter.h"
#include "utils/s_util_date.h"
#include "widgets/card_widget.h"
#include "widgets/loader_box.h"
#include "widgets/max_width_bin.h"
#include "widgets/text_field_widget.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {
// Registers the factory for EventLotRoute. Each push of that route builds a new EventLotPage from
// the page context and the route arguments, and those arguments carry the opening controller and
// the event.
const PageRegistration<EventLotRoute> registration([](const PageContext& ctx, const EventLotArgs& args) {
  return std::make_unique<EventLotPage>(ctx, args);
});

// This is the locale that SUtilDate::shortDate receives when headTitle puts the event's date in
// front of its name.
constexpr const char* kDateLocale = "de-DE";

// Codes and addresses have no word ends: they may break anywhere.
Gtk::Label* wrapLabel(const std::string& text) {
  // Starts from the shared wrapping label and changes only its wrap mode, so every other setting
  // Widgets::wrapLabel makes stays as it is.
  auto* l = Widgets::wrapLabel(text);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

// Makes a managed image from a themed icon name at toolbar size. The style class lets the
// stylesheet colour it: "event-head-icon" for the head card and "event-icon-unusable" for the
// undecryptable notice.
Gtk::Image* icon(const char* name, const char* styleClass) {
  auto* i = Gtk::make_managed<Gtk::Image>();
  i->set_from_icon_name(name, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  i->get_style_context()->add_class(styleClass);
  return i;
}
}  // namespace

std::string EventLotPage::headTitle(const VotingEvent& event) {
  // An absent date returns the name unchanged, so an event without a date gets no leading date and
  // no comma.
  if (!event.date) return event.name;
  return SUtilDate::shortDate(kDateLocale, *event.date) + ", " + event.name;
}

EventLotPage::EventLotPage(const PageContext& ctx, const EventLotArgs& args)
    : Page(ctx.routeId),
      controller_(args.controller),
      event_(args.event),
      routeId_(ctx.routeId),
      bar_(EventController::kLotTitle),
      submit_(EventController::kSubmitButton, false, false, nullptr),
      back_(EventController::kBackButton, true, false, nullptr) {
  // The page shows the app bar that the constructor's initialiser made with the lot title.
  setAppBar(bar_);

  // The event's head.
  headTitle_ = CardWidget::titleStyled(event_ ? headTitle(*event_) : std::string());
  // With no event_, the head title and subtitle fall back to empty strings instead of
  // dereferencing a null pointer.
  headSubtitle_ = wrapLabel(event_ ? event_->clientData.shortDescription : std::string());
  headCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{
      .titleTile = CardWidget::listTileTitle(icon("x-office-calendar-symbolic", "event-head-icon"),
                                             headTitle_, headSubtitle_)});
  // An empty description hides the subtitle. set_no_show_all keeps the show_all() at the end of
  // the constructor from making it visible again.
  headSubtitle_->set_visible(!headSubtitle_->get_text().empty());
  headSubtitle_->set_no_show_all(true);

  // The entry and its submit card.
  lotCard_ = Gtk::make_managed<CardWidget>(
      CardWidget::Params{.titleTile = CardWidget::listTileTitle(nullptr, EventController::kLotCardTitle,
                                                                wrapLabel(EventController::kLotCardSubtitle)),
                         .spaceBeforeChild = true,
                         .child = &fieldHolder_});
  // The submit card holds only the button. Whether it is shown is decided in refresh(), not here.
  submitCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &submit_});

  // The notice for a deposited code that could not be decrypted.
  back_.set_margin_top(8);
  // PACK_SHRINK keeps the back button at its natural height inside the notice card.
  undecryptableColumn_.pack_start(back_, Gtk::PACK_SHRINK);
  undecryptableCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{
      .titleTile = CardWidget::listTileTitle(icon("emblem-important-symbolic", "event-icon-unusable"),
                                             EventController::kUndecryptableTitle,
                                             wrapLabel(EventController::undecryptableText())),
      .child = &undecryptableColumn_});

  // On without registering.
  without_.set_label(EventController::kWithoutButton);
  without_.set_relief(Gtk::RELIEF_NONE);
  without_.get_style_context()->add_class("text-button");
  without_.get_accessible()->set_name(EventController::kWithoutButton);
  // The handler holds the controller only weakly, so a click after the controller is gone does
  // nothing. The event is captured as a shared pointer, so it lives as long as the handler does.
  without_.signal_clicked().connect([weak = std::weak_ptr<EventController>(controller_), event = event_] {
    if (auto c = weak.lock()) c->goToVotingPage(event);
  });
  withoutCard_ = Gtk::make_managed<CardWidget>(CardWidget::Params{.child = &without_});

  // The packing order is the screen order. refresh() later switches the visibility of the entry,
  // submit and notice cards; it never reorders them.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{headCard_, lotCard_, submitCard_,
                                                            undecryptableCard_, withoutCard_, &errorBar_})
    column_.pack_start(*w, Gtk::PACK_SHRINK);
  body_.addPageColumn(column_);
  // The loader wraps the whole scroll body, so setLoading() in refresh() lays the veil over every
  // card at once.
  loader_ = Gtk::make_managed<LoaderBox>(body_);
  loader_->set_vexpand(true);
  pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
  // Everything is shown first, and then the set_visible calls in refresh() decide which cards
  // stay. The subtitle is skipped because it has no_show_all set.
  show_all();
  // Without a controller nothing is bound, and refresh() returns at once, so the cards keep the
  // state show_all gave them.
  if (controller_) bindController(controller_);
}

EventLotPage::~EventLotPage() {
  // A page that is destroyed without being popped still tells the controller. closed_ makes this
  // call a no-op when onWillPop already ran.
  closed();
}

Task<bool> EventLotPage::onWillPop() {
  closed();
  // The pop always goes ahead. The controller has been told before the page leaves.
  co_return true;
}

void EventLotPage::closed() {
  if (closed_) return;
  // closed_ is set before the controller is called. Any notification that onLotPageClosed causes
  // then finds closed_ true and returns early in refresh().
  closed_ = true;
  if (controller_) controller_->onLotPageClosed();
}

void EventLotPage::refresh() {
  // Wiping the entry on the way out notifies; the page no longer follows.
  if (closed_ || !controller_) return;
  const auto& c = *controller_;
  const bool waiting = c.serverResponse.waiting;
  // With no event the page always shows the entry. Otherwise the controller's lotCard() chooses
  // between the entry and the undecryptable notice, so the submit card and the notice never show
  // together.
  const bool entry = !event_ || c.lotCard(*event_) == EventController::LotCard::entry;

  rebuildField();
  // The lot card also needs the controller's currentEvent, which is the same condition
  // rebuildField() needs before it builds a field.
  lotCard_->set_visible(entry && c.currentEvent != nullptr);
  submitCard_->set_visible(entry);
  undecryptableCard_->set_visible(!entry);

  // The route id and the controller are copied into locals, so the button callbacks capture a
  // plain id and a weak pointer instead of the page.
  const int routeId = routeId_;
  std::weak_ptr<EventController> weak = controller_;
  // The button is enabled by allowLotCodeSubmit() and passes the waiting flag on. Its callback
  // submits for this page's route id.
  submit_.update(c.allowLotCodeSubmit(), waiting, [weak, routeId] {
    if (auto ctl = weak.lock()) ctl->onEventLotCodeSubmit(routeId);
  });
  // Back leaves the page identified by its own route id, not whichever page is on top.
  back_.update(true, waiting, [routeId] { leavePage(routeId); });

  // The message bar reads the controller's server response; the second input is null.
  errorBar_.update(ErrorBarInput::from(&c.serverResponse, nullptr));
  loader_->setLoading(waiting);
}

// Runs on every refresh. It builds the field only once there is a current event, and rebuilds it
// only when the mask or the keyboard kind changes.
void EventLotPage::rebuildField() {
  const auto& c = *controller_;
  if (!c.currentEvent) return;
  const std::string pattern = c.lotCodePattern();
  const bool numeric = c.lotCodeIsNumeric();
  // The key joins the pattern and the numeric flag with a newline. For example, pattern "###" with
  // digits gives "###\n1" and with text gives "###\n0", so a change of keyboard alone forces a
  // rebuild.
  const std::string key = pattern + (numeric ? "\n1" : "\n0");
  if (field_ && key == fieldKey_) return;
  // The field the participant is typing in stays; a new mask waits for the focus to leave.
  if (field_ && field_->entry() && field_->entry()->has_focus()) return;
  // The key is stored only when the field is really rebuilt. A rebuild put off because the field
  // has focus therefore happens on a later refresh.
  fieldKey_ = key;
  // The old field is destroyed through GTK, which also takes it out of fieldHolder_, so the holder
  // never holds more than one field.
  if (field_) gtk_widget_destroy(GTK_WIDGET(field_->gobj()));
  std::vector<std::shared_ptr<TextInputFormatter>> formatters;
  // An empty pattern adds no formatter, and the field takes free text.
  if (!pattern.empty()) formatters.push_back(std::make_shared<MaskedInputFormatter>(pattern));
  std::weak_ptr<EventController> weak = controller_;
  const int routeId = routeId_;
  // The change and submit callbacks reach the controller only through the weak pointer. Pressing
  // Enter in the field submits exactly as the button does, with this page's route id.
  field_ = Gtk::make_managed<TextFieldWidget>(
      TextFieldWidget::Params{.controller = c.lotCodeTextController,
                              .hintText = pattern,
                              .labelText = EventController::kLotLabel,
                              .onChanged =
                                  [weak](const std::string&) {
                                    if (auto ctl = weak.lock()) ctl->onInputChanged();
                                  },
                              .onSubmitted =
                                  [weak, routeId](const std::string&) {
                                    if (auto ctl = weak.lock()) ctl->onEventLotCodeSubmit(routeId);
                                  },
                              .maxWidth = static_cast<int>(MaxWidthBin::fieldBoxMaxWidthFor(*this)),
                              .maxLines = 1,
                              .obscuringCharacter = "#",
                              .keyboardType = numeric ? KeyboardType::Number : KeyboardType::Text,
                              .inputFormatters = std::move(formatters)});
  // Lot codes of digits only: the digits keyboard.
  if (numeric && field_->entry()) field_->entry()->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  fieldHolder_.pack_start(*field_, Gtk::PACK_SHRINK);
  // The new field is packed after the constructor's show_all, so it has to be shown here.
  fieldHolder_.show_all();
}

}  // namespace zelvor
