// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EventLotPage: the lot-code entry of one event. Route EventLotRoute with the controller that
// opened it and the event; the page makes no controller of its own. Under the event's head card
// it shows the entry and "Anmelden" (no account, or a usable one), or the notice that the
// deposited code could not be decrypted with "Zurück"; then the way on without registering and
// the message bar. Closing the page wipes the entry.
#include <gtkmm.h>

#include <memory>
#include <string>

#include "pages/page.h"
#include "ui/event/event_controller.h"
#include "widgets/button_submit.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class CardWidget;
class LoaderBox;
class TextFieldWidget;
struct VotingEvent;
struct EventLotArgs;

class EventLotPage : public Page {
 public:
  EventLotPage(const PageContext& ctx, const EventLotArgs& args);
  ~EventLotPage() override;

  void refresh() override;
  Task<bool> onWillPop() override;

  const std::shared_ptr<EventController>& controller() const { return controller_; }
  const std::shared_ptr<VotingEvent>& event() const { return event_; }
  LoaderBox& loaderBox() { return *loader_; }
  CardWidget& headCard() { return *headCard_; }
  CardWidget& lotCard() { return *lotCard_; }
  CardWidget& submitCard() { return *submitCard_; }
  CardWidget& undecryptableCard() { return *undecryptableCard_; }
  CardWidget& withoutCard() { return *withoutCard_; }
  // The lot-code field (nullptr until the page knows its current event).
  TextFieldWidget* lotField() { return field_; }
  ButtonSubmit& submitButton() { return submit_; }
  ButtonSubmit& backButton() { return back_; }
  Gtk::Button& withoutButton() { return without_; }

  // "<short date>, <name>" (the name alone for an event without date).
  static std::string headTitle(const VotingEvent& event);

 private:
  void rebuildField();
  // The entry is wiped once, whichever way the page goes.
  void closed();

  std::shared_ptr<EventController> controller_;
  std::shared_ptr<VotingEvent> event_;
  int routeId_;
  MyAppBar bar_;
  ScrollBody body_;
  LoaderBox* loader_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  CardWidget* headCard_ = nullptr;
  Gtk::Label* headTitle_ = nullptr;
  Gtk::Label* headSubtitle_ = nullptr;

  Gtk::Box fieldHolder_{Gtk::ORIENTATION_VERTICAL};
  TextFieldWidget* field_ = nullptr;
  std::string fieldKey_;
  CardWidget* lotCard_ = nullptr;
  ButtonSubmit submit_;
  CardWidget* submitCard_ = nullptr;

  Gtk::Box undecryptableColumn_{Gtk::ORIENTATION_VERTICAL};
  ButtonSubmit back_;
  CardWidget* undecryptableCard_ = nullptr;

  Gtk::Button without_;
  CardWidget* withoutCard_ = nullptr;
  ErrorMessageSnackBar errorBar_;
  bool closed_ = false;
};

}  // namespace zelvor
