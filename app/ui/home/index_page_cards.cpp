// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/home/index_page_cards.h"

#include <set>

#include "async/async.h"
#include "controller/main_controller.h"
#include "objects/wallet.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/home/index_controller.h"
#include "ui/home/index_page.h"
#include "ui/home/shortcode_controller.h"
#include "ui/home/widgets/event_widgets.h"
#include "utils/constants.h"
#include "utils/s_util_date.h"
#include "widgets/button_sub.h"
#include "widgets/list_tile.h"
#include "widgets/my_app_bar.h"
#include "widgets/text_field_widget.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {
// Locale passed to SUtilDate::shortDate for the profile tiles' dates.
constexpr const char* kDateLocale = "de-DE";

// A flat text button (the buttons at the end of the home cards).
Gtk::Button* textButton(const std::string& label, std::function<void()> onPressed) {
  auto* b = Gtk::make_managed<Gtk::Button>(label);
  b->set_relief(Gtk::RELIEF_NONE);
  b->get_style_context()->add_class("text-button");
  b->set_valign(Gtk::ALIGN_CENTER);
  // An empty onPressed leaves the button with no click handler; the function is moved into the
  // handler, which then owns it.
  if (onPressed) b->signal_clicked().connect([fn = std::move(onPressed)] { fn(); });
  return b;
}

Gtk::Label* wrapLabel(const std::string& text) { return Widgets::wrapLabel(text); }

// The closing sentence of the free-software text, with the project's web site as a link.
std::string webSiteSentence() {
  const std::string host = Constants::projectWebsite();
  // Only the visible text loses one trailing slash, while the href keeps the full value; for
  // example "a/" is shown as "a". A value of just "/" (size 1) is shown unchanged.
  const std::string shown = host.size() > 1 && host.back() == '/' ? host.substr(0, host.size() - 1) : host;
  // Both parts are escaped, so markup characters in the constant cannot break the label's markup.
  return " Mehr über das Projekt erfährst Du unter <a href=\"" + Glib::Markup::escape_text(host) + "\">" +
         Glib::Markup::escape_text(shown) + "</a>.";
}

// Links in labels open in the system browser.
bool openLink(const Glib::ustring& uri) {
  // Without a URL launcher, the click is swallowed. Returning true tells GTK the link was handled,
  // so its own URI handling does not run as well.
  if (auto urls = Platform::instance().urls) spawn(urls->launchURL(uri), "IndexPage");
  return true;
}
}  // namespace

IndexPageCards::IndexPageCards(Gtk::Box& column, std::shared_ptr<IndexController> controller)
    : column_(column), controller_(std::move(controller)) {}

// action serves both the button click and the card tap: textButton receives a copy, and only
// afterwards is the original moved into the card, so this order must be kept.
IndexPageCards::ButtonCard IndexPageCards::_cardWidgetWithButton(std::function<void()> action,
                                                                 const std::string& buttonText,
                                                                 const std::string& text,
                                                                 const std::string& title) {
  ButtonCard result;
  result.button = textButton(buttonText, action);
  result.text = wrapLabel(text);
  auto* tile = CardWidget::listTileTitle(nullptr, title, result.text, result.button);
  result.card =
      Gtk::make_managed<CardWidget>(CardWidget::Params{.titleTile = tile, .onTap = std::move(action)});
  // The card's accessible name is its title, so assistive tools can announce the card itself.
  result.card->get_accessible()->set_name(title);
  return result;
}

void IndexPageCards::build() {
  // built() is true once cards_ has entries, so a second call returns before anything is added
  // twice.
  if (built()) return;
  std::weak_ptr<IndexController> weak = controller_;
  // run turns a member function pointer into a click handler: it calls the member on the live
  // controller and hands the resulting flow to runFlow. If the controller is gone, the handler
  // does nothing.
  auto run = [weak](auto member) {
    return [weak, member] {
      if (auto c = weak.lock()) c->runFlow(((*c).*member)());
    };
  };
  // cards_ records each name in packing order; visibleCards() relies on this to report cards in
  // screen order, and show() uses the names to pick which cards are visible.
  auto add = [this](const std::string& name, Gtk::Widget* w) {
    cards_.emplace_back(name, w);
    column_.pack_start(*w, Gtk::PACK_SHRINK);
  };

  add("welcome", _welcomeCard());
  add("welcomeBlock", _welcomeBlock());

  // Left empty here; refreshWalletList fills it with one tile per profile.
  walletList_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  add("walletList",
      Gtk::make_managed<CardWidget>(CardWidget::Params{
          .titleTile = CardWidget::listTileTitle(nullptr, "Vorhandenes Benutzerprofil auswählen:"),
          .child = walletList_}));

  add("create", _cardWidgetWithButton(
                    run(&IndexController::goToCreateWallet), "erstellen",
                    "Beim ersten Einrichten oder wenn Du Dein Passwort vergessen hast oder Dein Gerät mit "
                    "einer anderen Person teilst.",
                    "Neues Benutzerprofil erstellen")
                    .card);
  add("import",
      _cardWidgetWithButton(run(&IndexController::goToImportWallet), "importieren",
                            "Wenn Du zu einem früheren Zeitpunkt ein Benutzerprofil exportiert hast, kannst "
                            "Du es hier wieder einlesen.",
                            "Benutzerprofil importieren")
          .card);
  add("shortCode", _shortCode());
  add("events", _myEventList());
  add("register",
      _cardWidgetWithButton(run(&IndexController::goToServerUserManagerPage), "registrieren",
                            "Eine Registrierung am Server ist erforderlich", "Registrierung erforderlich")
          .card);
  add("reRegister", _cardWidgetWithButton(
                        run(&IndexController::goToServerUserManagerPage), "registrieren",
                        "Eine erneute Registrierung am Server ist erforderlich, da der am Server hinterlegte "
                        "öffentliche Schlüssel nicht mit dem Schlüssel dieses Schlüsselbundes übereinstimmt",
                        "Wiederholung der Registrierung erforderlich")
                        .card);
  add("browse",
      _cardWidgetWithButton(run(&IndexController::goToIdPage), "stöbern",
                            "Zu den Veranstaltungen und Abstimmungen", "Veranstaltungen duchstöbern")
          .card);
  // Kept in a member so refreshNewKeys can relabel its button and swap its tap handler later.
  newKeys_ = _cardWidgetWithButton(
      run(&IndexController::checkForNewKeys), "prüfen",
      "Prüfen, ob auf dem Server neue Teilnahmecodes für Veranstaltungen für Dich vorliegen",
      "Neue Teilnahmecodes");
  add("newKeys", newKeys_.card);
  // Kept in a member so refreshConnected can replace the "Server: " text with the server's name.
  connected_ = _cardWidgetWithButton(
      [weak] {
        if (auto c = weak.lock()) {
          c->forgetServer();
          c->updateMe();
        }
      },
      "trennen", "Server: ", "Verbunden");
  add("connected", connected_.card);
  add("connect", _cardWidgetWithButton(run(&IndexController::goToServerPage), "verbinden",
                                       "Dein Benutzerprofil ist bereit, mit Server verbinden", "Verbinden")
                     .card);
  add("update", _cardWidgetWithButton(
                    [weak] {
                      if (auto c = weak.lock()) c->goToAppUpdatePage();
                    },
                    "update", "Eine neue Version ist vorhanden", "Neue Version")
                    .card);
  // show_all makes every card visible, including those that must stay hidden; the next show() call
  // hides every card it is not given.
  column_.show_all();
}

Gtk::Widget* IndexPageCards::_welcomeCard() {
  auto* text = wrapLabel("");
  text->set_markup(Glib::Markup::escape_text(IndexPage::kFreeSoftware) + webSiteSentence());
  // false connects the handler before the default one, so openLink's true return stops GTK from
  // opening the link itself.
  text->signal_activate_link().connect(&openLink, false);
  return Gtk::make_managed<CardWidget>(
      CardWidget::Params{.title = IndexPage::kWelcomeTitle, .spaceBeforeChild = true, .child = text});
}

Gtk::Widget* IndexPageCards::_welcomeBlock() {
  auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  block->get_style_context()->add_class("welcome-block");
  block->set_margin_top(100);
  block->set_halign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>(IndexPage::kWelcomeTitle);
  auto* text = Gtk::make_managed<Gtk::Label>();
  text->set_markup(Glib::Markup::escape_text(IndexPage::kFreeSoftware) + webSiteSentence());
  text->signal_activate_link().connect(&openLink, false);
  for (auto* l : {title, text}) {
    l->get_style_context()->add_class("welcome-large");
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_line_wrap(true);
    l->set_max_width_chars(70);
    block->pack_start(*l, Gtk::PACK_SHRINK);
  }
  std::weak_ptr<IndexController> weak = controller_;
  // Weiter opens the first profile in wallets_, the list last passed to refreshWalletList. With no
  // profiles, the button does nothing.
  weiter_ = Gtk::make_managed<ButtonSub>("Weiter", [this, weak] {
    auto c = weak.lock();
    if (c && !wallets_.empty()) c->runFlow(c->onWalletChoose(wallets_.front()));
  });
  weiter_->set_size_request(100, -1);
  weiter_->set_halign(Gtk::ALIGN_CENTER);
  block->pack_start(*weiter_, Gtk::PACK_SHRINK);
  return block;
}

Gtk::Widget* IndexPageCards::_shortCode() {
  std::weak_ptr<IndexController> weak = controller_;
  auto* below = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  below->pack_start(
      *wrapLabel("Trage hier den Code ein, den Du für die Teilnahme an der Abstimmung erhalten hast."),
      Gtk::PACK_SHRINK);
  // The field edits the short-code controller's text controller directly; each change asks the
  // controller to update, which feeds refreshShortCode's button states.
  shortCodeField_ = Gtk::make_managed<TextFieldWidget>(
      TextFieldWidget::Params{.controller = controller_->shortCodeController->shortCodeTextController,
                              .hintText = "",
                              .labelText = "Teilnahmecode",
                              .onChanged =
                                  [weak](const std::string&) {
                                    if (auto c = weak.lock()) c->updateMe();
                                  },
                              .onSubmitted = [](const std::string&) {},
                              .maxWidth = 550,
                              .obscureText = false,
                              .obscuringCharacter = "*",
                              .keyboardType = KeyboardType::VisiblePassword});
  shortCodeField_->set_margin_top(8);
  shortCodeField_->set_hexpand(true);
  below->pack_start(*shortCodeField_, Gtk::PACK_SHRINK);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  buttons->set_halign(Gtk::ALIGN_END);
  clearShortCode_ = textButton("Löschen", [weak] {
    if (auto c = weak.lock()) {
      if (c->shortCodeController) c->shortCodeController->shortCodeTextController->clear();
      c->updateMe();
    }
  });
  // no_show_all keeps column_.show_all from revealing the clear button; refreshShortCode shows it
  // only while the field holds text.
  clearShortCode_->set_no_show_all(true);
  submitShortCode_ = textButton("weiter", [weak] {
    if (auto c = weak.lock()) c->runFlow(c->onShortCodeSubmit());
  });
  buttons->pack_start(*clearShortCode_, Gtk::PACK_SHRINK);
  buttons->pack_start(*submitShortCode_, Gtk::PACK_SHRINK);
  below->pack_start(*buttons, Gtk::PACK_SHRINK);

  auto* tile = CardWidget::listTileTitle(nullptr, "Teilnahmecode", below);
  return Gtk::make_managed<CardWidget>(CardWidget::Params{.titleTile = tile});
}

Gtk::Widget* IndexPageCards::_myEventList() {
  std::weak_ptr<IndexController> weak = controller_;
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->pack_start(*CardWidget::titleStyled("Meine Veranstaltungen"), Gtk::PACK_SHRINK);
  refreshEvents_ = iconButton("view-refresh-symbolic", "Aktualisieren");
  refreshEvents_->signal_clicked().connect([weak] {
    if (auto c = weak.lock()) c->reRequestEvents();
  });
  row->pack_start(*refreshEvents_, Gtk::PACK_SHRINK);
  eventsContent_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  return Gtk::make_managed<CardWidget>(CardWidget::Params{.titleTile = row, .child = eventsContent_});
}

Gtk::Widget* IndexPageCards::_walletTile(const std::shared_ptr<Wallet>& wallet) {
  const auto& own = *wallet->wallet;
  std::string subtitle = "Erstellt am ";
  // A missing creation or last-use date leaves its slot blank, but the surrounding words stay.
  subtitle += own.dateC ? SUtilDate::shortDate(kDateLocale, *own.dateC) : "";
  subtitle += " - zuletzt verwendet ";
  subtitle += own.dateU ? SUtilDate::shortDate(kDateLocale, *own.dateU) : "";
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("dialog-password-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  auto* title = Gtk::make_managed<Gtk::Label>(own.title());
  title->set_xalign(0);
  auto* tile = Gtk::make_managed<ListTile>(icon, title, wrapLabel(subtitle), nullptr);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("wallet-tile");
  button->add(*tile);
  button->get_accessible()->set_name(own.title());
  std::weak_ptr<IndexController> weak = controller_;
  // The handler holds a shared_ptr to the wallet, which keeps the chosen profile alive as long as
  // the tile exists.
  button->signal_clicked().connect([weak, wallet] {
    if (auto c = weak.lock()) c->runFlow(c->onWalletChoose(wallet));
  });
  return button;
}

void IndexPageCards::show(const std::vector<std::string>& names) {
  // The names go into a set for lookup; names no card has are ignored, and duplicates change
  // nothing.
  const std::set<std::string> shown(names.begin(), names.end());
  for (auto& [name, widget] : cards_) widget->set_visible(shown.count(name) > 0);
  const auto& c = *controller_;
  // The welcome block needs the list too, because its Weiter button reads wallets_. Without a
  // mainController, an empty list is used.
  if (shown.count("walletList") || shown.count("welcomeBlock"))
    refreshWalletList(c.mainController ? c.mainController->walletsInBox()
                                       : std::vector<std::shared_ptr<Wallet>>{});
  if (shown.count("shortCode")) refreshShortCode();
  if (shown.count("events")) refreshEvents();
  if (shown.count("newKeys")) refreshNewKeys();
  if (shown.count("connected")) refreshConnected();
}

void IndexPageCards::refreshWalletList(const std::vector<std::shared_ptr<Wallet>>& wallets) {
  // wallets_ is updated before the key check, so Weiter sees the current pointers even when the
  // tiles are not rebuilt.
  wallets_ = wallets;
  std::string key;
  for (const auto& w : wallets) {
    // One line per profile: its id (or, without an id, privateKeyXEnc, or else an empty string),
    // its title, and its last-use date. Two profiles give two "id|title|date" lines; only a change
    // in one of these fields rebuilds the tiles.
    key += w->walletId().value_or(w->wallet->privateKeyXEnc.value_or("")) + "|" + w->wallet->title() + "|";
    key += (w->wallet->dateU ? w->wallet->dateU->toIsoLocal() : std::string()) + "\n";
  }
  if (key == walletListKey_) return;
  walletListKey_ = key;
  // gtk_widget_destroy removes each managed child and frees it before the new tiles are packed.
  for (auto* child : walletList_->get_children()) gtk_widget_destroy(child->gobj());
  for (const auto& w : wallets) walletList_->pack_start(*_walletTile(w), Gtk::PACK_SHRINK);
  walletList_->show_all();
}

void IndexPageCards::refreshShortCode() {
  const auto& sc = controller_->shortCodeController;
  const bool hasText = sc && !sc->shortCodeTextController->text().empty();
  clearShortCode_->set_visible(hasText);
  submitShortCode_->set_sensitive(sc && sc->urlCodeSubmitAllowed());
}

void IndexPageCards::refreshEvents() {
  const auto& c = *controller_;
  std::string key;
  // The key is "loading", "events:" followed by the addresses of the event objects and of
  // currentEvent, or "empty". New objects with the same content trigger a rebuild; a change inside
  // the same objects does not.
  if (c.eventsLoading) {
    key = "loading";
  } else if (c.myEvents && !c.myEvents->empty()) {
    key = "events:";
    for (const auto& e : *c.myEvents) key += std::to_string(reinterpret_cast<uintptr_t>(e.event.get())) + ",";
    key += "current:" + std::to_string(reinterpret_cast<uintptr_t>(c.currentEvent.get()));
  } else {
    key = "empty";
  }
  // eventsKey_ starts as "-", which no computed key equals, so the first call always builds the
  // content.
  if (key == eventsKey_) return;
  eventsKey_ = key;
  for (auto* child : eventsContent_->get_children()) gtk_widget_destroy(child->gobj());
  if (c.eventsLoading) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    // The spinner sits in a fixed 35×35 box aligned to the start.
    box->set_size_request(35, 35);
    box->set_halign(Gtk::ALIGN_START);
    box->pack_start(*Widgets::loaderM(), Gtk::PACK_SHRINK);
    eventsContent_->pack_start(*box, Gtk::PACK_SHRINK);
  } else if (c.myEvents && !c.myEvents->empty()) {
    for (const auto& e : *c.myEvents)
      eventsContent_->pack_start(*EventWidgets::eventItemIndexPage(e, controller_));
  } else {
    auto* text = Gtk::make_managed<Gtk::Label>(IndexPage::kNoEvents);
    text->set_line_wrap(true);
    text->set_xalign(0);
    text->set_margin_top(8);
    text->set_margin_bottom(8);
    eventsContent_->pack_start(*text, Gtk::PACK_SHRINK);
  }
  eventsContent_->show_all();
}

void IndexPageCards::refreshNewKeys() {
  // While a check runs, the button reads "prüfe ...", is disabled, and the card's tap handler is
  // an empty function; when the check ends, a fresh handler is set.
  const bool checking = controller_->checkingNewKeys;
  newKeys_.button->set_label(checking ? "prüfe ..." : "prüfen");
  newKeys_.button->set_sensitive(!checking);
  std::weak_ptr<IndexController> weak = controller_;
  newKeys_.card->setOnTap(checking ? std::function<void()>{} : [weak] {
    if (auto ctl = weak.lock()) ctl->runFlow(ctl->checkForNewKeys());
  });
}

void IndexPageCards::refreshConnected() {
  // With no API server, the text from the last refresh stays as it was.
  if (!controller_->apiServer()) return;
  const std::string text = "Server: " + controller_->apiServer()->name();
  // The label is set only when the text differs, so an unchanged name causes no label update.
  if (connected_.text->get_text() != text) connected_.text->set_text(text);
}

std::vector<std::string> IndexPageCards::visibleCards() const {
  std::vector<std::string> out;
  for (const auto& [name, widget] : cards_)
    if (widget->get_visible()) out.push_back(name);
  return out;
}

// Linear search by name; returns nullptr for unknown names and for any name before build().
Gtk::Widget* IndexPageCards::card(const std::string& name) const {
  for (const auto& [n, widget] : cards_)
    if (n == name) return widget;
  return nullptr;
}

}  // namespace zelvor
