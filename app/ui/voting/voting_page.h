// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingPage: the ballot of one open voting. Route VotingRoute. The voting's info card and one
// card per option with the control its type asks for (inline rows, a circle that opens the vote
// pop-up, radio buttons, check boxes), and below the scrolling area the message bar and
// "Stimmzettel absenden". Comment boxes sit in the option cards and, for the whole voting, above
// the send button. Leaving with unsent changes asks first; the menu switches the simplified
// display, and the page follows at once.
#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>

#include "pages/page.h"
#include "ui/routes.h"
#include "ui/voting/voting_controller.h"
#include "widgets/button_submit.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class CommentBox;
class EmbeddedVoting;
class LoaderBox;
class VotingMenuButton;

class VotingPage : public Page {
 public:
  VotingPage(const PageContext& ctx, const VotingArgs& args);
  ~VotingPage() override;

  void refresh() override;
  Task<bool> onWillPop() override;

  const std::shared_ptr<VotingController>& controller() const { return controller_; }
  ButtonSubmit* sendButton() { return send_; }
  // "Beleg anzeigen" (nullptr without an account; shown once the voting is voted).
  Gtk::Button* receiptButton() { return receipt_; }
  // The inline row of an option (nullptr when its type shows none).
  EmbeddedVoting* rowOf(const std::string& optionId);
  Gtk::Overlay& overlay() { return overlay_; }
  // The comment box of an option (nullptr when it has none) and of the whole voting.
  CommentBox* commentBoxOf(const std::string& optionId);
  CommentBox* votingCommentBox() { return votingComment_; }
  VotingMenuButton* menuButton() { return menu_; }
  bool slowMachine() const { return slowMachine_; }
  // Every option has its card (a long ballot builds its later cards when the loop is idle).
  bool allCardsBuilt() const;

  static constexpr size_t kFirstCards = 12;
  static constexpr size_t kCardsPerIdle = 8;

 private:
  struct OptionParts {
    EmbeddedVoting* row = nullptr;
    Gtk::Box* trailing = nullptr;
    Gtk::RadioButton* radio = nullptr;
    Gtk::CheckButton* check = nullptr;
    CommentBox* comment = nullptr;
  };
  void buildOptions();
  void buildCards(size_t count);
  bool buildMoreCards();
  Gtk::Widget* optionCard(const VotingOption& option);
  void fillTrailing(const VotingOption& option, OptionParts& parts);
  bool showInlineConsensus() const;

  std::shared_ptr<VotingController> controller_;
  bool slowMachine_ = false;
  MyAppBar bar_;
  Gtk::Overlay overlay_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  ScrollBody body_;
  LoaderBox* loader_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box options_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box bottom_{Gtk::ORIENTATION_VERTICAL, 4};
  ErrorMessageSnackBar errorBar_;
  ButtonSubmit* send_ = nullptr;
  Gtk::Button* receipt_ = nullptr;
  CommentBox* votingComment_ = nullptr;
  Gtk::Widget* bottomCard_ = nullptr;
  VotingMenuButton* menu_ = nullptr;
  Gtk::RadioButton::Group radioGroup_;
  std::map<std::string, OptionParts> parts_;
  size_t builtOptions_ = static_cast<size_t>(-1);
  size_t nextOption_ = 0;
  sigc::connection moreCards_;
  bool syncing_ = false;
};

}  // namespace zelvor
