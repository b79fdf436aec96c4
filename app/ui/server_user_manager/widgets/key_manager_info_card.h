// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KeyManagerInfoCard: the information card of the identity check. It shows the card that
// KeyManagerPageController::card() names, with its title, text and buttons; a button reports
// its Action, which the page turns into the controller's operation.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/server_user_manager/key_manager_page_controller.h"
#include "widgets/card_widget.h"

namespace zelvor {

class IdentityCreatedCard;

class KeyManagerInfoCard : public Gtk::Box {
 public:
  using Card = KeyManagerPageController::Card;
  using ErrorButton = KeyManagerPageController::ErrorButton;
  using ButtonEntry = KeyManagerPageController::ButtonEntry;

  enum class Action {
    goToIndexPage,
    userAbort,
    openWindow,
    startRegistration,
    checkStatus,
    go,
    logout,
    register_,
    renewal,
  };

  static constexpr const char* kRegisterKeysTitle = "Identitätsprüfung wird abgeschlossen";
  static constexpr const char* kAbort = "Abbrechen";
  static constexpr const char* kOpenWindowTitle =
      "Für die Identitätsprüfung muss ein neues Fenster geöffnet werden. Sollte dies nicht automatisch "
      "geschehen, klicke bitte auf „Fenster öffnen“.";
  static constexpr const char* kOpenWindow = "Fenster öffnen";
  static constexpr const char* kErrorTitle = "Identitätsprüfung Deiner Zugangsdaten";
  static constexpr const char* kErrorText =
      "Der Vorgang konnte nicht automatisch abgeschlossen werden. Bitte versuche es manuell";
  static constexpr const char* kCanceledTitle = "Verifizierung abgebrochen";
  static constexpr const char* kCanceledText = "Die Verifizierung wurde abgebrochen";
  static constexpr const char* kBack = "Zurück";
  static constexpr const char* kRestart = "Verifizierung erneut starten";
  static constexpr const char* kVerifyingTitle = "Verifizierung Deiner Zugangsdaten";
  static constexpr const char* kVerifyingAbort = "Verifizierungsvorgang abbrechen";

  explicit KeyManagerInfoCard(std::function<void(Action)> onAction);

  // Shows card (none hides everything). errorButtons: the buttons of the error card in order;
  // openWindowEnabled: "Fenster öffnen" can be pressed; host: the server's host name for the
  // identity-created text.
  void show(Card card, const std::vector<ButtonEntry>& errorButtons, bool openWindowEnabled,
            const std::string& host);

  Card shownCard() const { return shown_; }
  // The visible card widget (nullptr for none).
  Gtk::Widget* visibleCard() const;
  // The error card's buttons, in order.
  const std::vector<Gtk::Button*>& errorButtonWidgets() const { return errorButtons_; }
  Gtk::Button& openWindowButton() { return *openWindow_; }

  static Action actionFor(ErrorButton button);

 private:
  Gtk::Widget* textCard(const std::string& title, const std::string& text,
                        const std::vector<std::pair<std::string, Action>>& buttons,
                        Gtk::Button** firstButton = nullptr, Gtk::FlowBox** buttonRow = nullptr);
  Gtk::Button* button(const std::string& label, Action action);
  void rebuildErrorButtons(const std::vector<ButtonEntry>& entries);

  std::function<void(Action)> onAction_;
  std::map<Card, Gtk::Widget*> cards_;
  IdentityCreatedCard* identity_ = nullptr;
  Gtk::Button* openWindow_ = nullptr;
  Gtk::FlowBox* errorRow_ = nullptr;
  std::vector<Gtk::Button*> errorButtons_;
  std::string errorKey_ = "\n";
  Card shown_ = Card::none;
};

}  // namespace zelvor
