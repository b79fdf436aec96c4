// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IndexPageCards: the home screen's cards in their column. Every card is built once; show()
// makes exactly the named cards visible and brings their contents in line with the
// controller. Only the lists (profiles, events) are rebuilt, and only when they changed.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "widgets/card_widget.h"

namespace zelvor {

class IndexController;
class TextFieldWidget;
class Wallet;

class IndexPageCards {
 public:
  IndexPageCards(Gtk::Box& column, std::shared_ptr<IndexController> controller);

  // Builds every card into the column (once; later calls do nothing).
  void build();
  bool built() const { return !cards_.empty(); }
  // Shows the named cards, hides the others, and refreshes the shown ones.
  void show(const std::vector<std::string>& names);

  // The visible cards in screen order, and one card by name.
  std::vector<std::string> visibleCards() const;
  Gtk::Widget* card(const std::string& name) const;

  Gtk::Button& clearShortCodeButton() { return *clearShortCode_; }
  Gtk::Button& submitShortCodeButton() { return *submitShortCode_; }
  Gtk::Button& refreshEventsButton() { return *refreshEvents_; }
  Gtk::Button& weiterButton() { return *weiter_; }
  Gtk::Button& newKeysButton() { return *newKeys_.button; }
  Gtk::Box& eventsContent() { return *eventsContent_; }
  Gtk::Box& walletListContent() { return *walletList_; }

 private:
  struct ButtonCard {
    CardWidget* card = nullptr;
    Gtk::Button* button = nullptr;
    Gtk::Label* text = nullptr;
  };
  ButtonCard _cardWidgetWithButton(std::function<void()> action, const std::string& buttonText,
                                   const std::string& text, const std::string& title);
  Gtk::Widget* _welcomeCard();
  Gtk::Widget* _welcomeBlock();
  Gtk::Widget* _shortCode();
  Gtk::Widget* _myEventList();
  Gtk::Widget* _walletTile(const std::shared_ptr<Wallet>& wallet);
  void refreshWalletList(const std::vector<std::shared_ptr<Wallet>>& wallets);
  void refreshEvents();
  void refreshShortCode();
  void refreshNewKeys();
  void refreshConnected();

  Gtk::Box& column_;
  std::shared_ptr<IndexController> controller_;
  std::vector<std::pair<std::string, Gtk::Widget*>> cards_;

  Gtk::Box* walletList_ = nullptr;
  std::string walletListKey_;
  std::vector<std::shared_ptr<Wallet>> wallets_;
  Gtk::Button* weiter_ = nullptr;

  Gtk::Button* clearShortCode_ = nullptr;
  Gtk::Button* submitShortCode_ = nullptr;
  TextFieldWidget* shortCodeField_ = nullptr;

  Gtk::Box* eventsContent_ = nullptr;
  Gtk::Button* refreshEvents_ = nullptr;
  std::string eventsKey_ = "-";

  ButtonCard newKeys_;
  ButtonCard connected_;
};

}  // namespace zelvor
