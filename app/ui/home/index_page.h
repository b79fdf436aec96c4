#pragma once
// IndexPage: the home screen, a pure view of IndexController and MainController. While no
// profile is unlocked it offers to create, import or unlock one; once one is, the short-code
// entry, the participant's events, the connection to a voting server with the cards that
// depend on it, and the menu. Every card is built once and shown, hidden or refreshed by
// refresh(); only the lists (profiles, events) are rebuilt, and only when they changed.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/page.h"
#include "ui/home/index_controller.h"
#include "widgets/card_widget.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

class LoaderBox;
class TextFieldWidget;
class Wallet;

class IndexPage : public Page {
 public:
  static constexpr const char* kRoute = "IndexPage";
  static constexpr const char* kWelcomeTitle =
      "Willkommen bei Zelvor Vote, dem Werkzeug für vertrauenswürdige elektronische Abstimmungen!";
  static constexpr const char* kFreeSoftware =
      "Zelvor Vote ist freie Software, die von einer Gemeinschaft ehrenamtlicher tätiger Menschen entwickelt "
      "und "
      "betreut wird.";
  static constexpr const char* kNoEvents =
      "Wenn Du Teilnahmecodes einlöst, werden hier die betreffenden Veranstaltungen aufgelistet.";

  explicit IndexPage(const PageContext& ctx);
  ~IndexPage() override;

  void refresh() override;

  const std::shared_ptr<IndexController>& controller() const { return controller_; }

  // For tests: the named cards ("welcome", "welcomeBlock", "walletList", "create", "import",
  // "shortCode", "events", "register", "reRegister", "browse", "newKeys", "connected",
  // "connect", "update") that are visible now, in screen order; "loading" while not ready.
  std::vector<std::string> visibleCards() const;
  Gtk::Widget* card(const std::string& name) const;
  MyAppBar& appBar() { return bar_; }
  Gtk::Button& menuButton() { return *menuButton_; }
  Gtk::Widget& menuRedDot() { return redDot_; }
  LoaderBox& loaderBox() { return *loader_; }
  Gtk::Button& clearShortCodeButton() { return *clearShortCode_; }
  Gtk::Button& submitShortCodeButton() { return *submitShortCode_; }
  Gtk::Button& refreshEventsButton() { return *refreshEvents_; }
  Gtk::Button& weiterButton() { return *weiter_; }
  Gtk::Button& newKeysButton() { return *newKeysButton_; }
  // The event card's content box (loader, tiles or the empty text).
  Gtk::Box& eventsContent() { return *eventsContent_; }
  Gtk::Box& walletListContent() { return *walletList_; }
  // Builds and opens the menu (what the menu button does).
  Gtk::Menu& openMenu();
  Gtk::Menu* menu() const { return menu_.get(); }

 private:
  struct ButtonCard {
    CardWidget* card = nullptr;
    Gtk::Button* button = nullptr;
    Gtk::Label* text = nullptr;
  };
  ButtonCard _cardWidgetWithButton(std::function<void()> action, const std::string& buttonText,
                                   const std::string& text, const std::string& title);
  void buildBody();
  Gtk::Widget* _welcomeCard();
  Gtk::Widget* _welcomeBlock();
  Gtk::Widget* _shortCode();
  Gtk::Widget* _myEventList();
  Gtk::Widget* _walletTile(const std::shared_ptr<Wallet>& wallet);
  void refreshWalletList(const std::vector<std::shared_ptr<Wallet>>& wallets);
  void refreshEvents();
  void refreshShortCode();
  void _handleMenuClick(IndexController::MenuItem item);
  void scheduleAfterFrame();

  std::shared_ptr<IndexController> controller_;
  MyAppBar bar_;
  Gtk::Overlay menuOverlay_;
  Gtk::Button* menuButton_ = nullptr;
  Gtk::DrawingArea redDot_;
  std::unique_ptr<Gtk::Menu> menu_;

  Gtk::Label loading_{"loading..."};
  Gtk::ScrolledWindow scroll_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  LoaderBox* loader_ = nullptr;
  ErrorMessageSnackBar errorBar_;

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
  Gtk::Button* newKeysButton_ = nullptr;
  ButtonCard connected_;
  sigc::connection afterFrame_;
};

}  // namespace zelvor
