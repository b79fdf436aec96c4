// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IndexPage: the home screen, a pure view of IndexController. The controller decides which
// cards show (visibleCards) and what happens when the home appears (onShown); the page builds
// its cards once (IndexPageCards) and its menu (IndexPageMenu), draws the controller's state
// in refresh() and tells the controller after every drawn state that the home was shown.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/page.h"
#include "ui/home/index_controller.h"
#include "ui/home/index_page_cards.h"
#include "ui/home/index_page_menu.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

class LoaderBox;

class IndexPage : public Page {
 public:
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

  // For tests: the named cards that are visible now, in screen order; "loading" while not
  // ready.
  std::vector<std::string> visibleCards() const;
  Gtk::Widget* card(const std::string& name) const { return cards_.card(name); }
  MyAppBar& appBar() { return bar_; }
  Gtk::Button& menuButton() { return menu_.button(); }
  Gtk::Widget& menuRedDot() { return menu_.redDot(); }
  LoaderBox& loaderBox() { return *loader_; }
  Gtk::Button& clearShortCodeButton() { return cards_.clearShortCodeButton(); }
  Gtk::Button& submitShortCodeButton() { return cards_.submitShortCodeButton(); }
  Gtk::Button& refreshEventsButton() { return cards_.refreshEventsButton(); }
  Gtk::Button& weiterButton() { return cards_.weiterButton(); }
  Gtk::Button& newKeysButton() { return cards_.newKeysButton(); }
  // The event card's content box (loader, tiles or the empty text).
  Gtk::Box& eventsContent() { return cards_.eventsContent(); }
  Gtk::Box& walletListContent() { return cards_.walletListContent(); }
  // Builds and opens the menu (what the menu button does).
  Gtk::Menu& openMenu() { return menu_.open(); }
  Gtk::Menu* menu() const { return menu_.menu(); }

 public:
  static constexpr const char* kFirstFrameLine = "zelvor: home first frame";

 private:
  // After the state just drawn reached the screen, the controller hears that the home was
  // shown (once per main-loop turn, however many redraws came in it).
  void tellShownAfterDraw();
  // Measurement only (bench/startup_bench.sh): with ZELVOR_REPORT_FIRST_FRAME set, the first
  // time the home is drawn with its cards (past "loading...") one line goes to stdout:
  // kFirstFrameLine. Nothing is connected without the variable.
  void reportFirstFrameWhenAsked();

  std::shared_ptr<IndexController> controller_;
  MyAppBar bar_;
  IndexPageMenu menu_;

  Gtk::Label loading_{"loading..."};
  Gtk::ScrolledWindow scroll_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  LoaderBox* loader_ = nullptr;
  ErrorMessageSnackBar errorBar_;
  IndexPageCards cards_;
  int shownListener_ = 0;
  sigc::connection afterDraw_;
  sigc::connection firstFrame_;
};

}  // namespace zelvor
