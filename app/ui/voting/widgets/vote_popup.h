// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotePopup: the whole scale of one option in large buttons, laid over the ballot page as a
// modal layer (a child of the page's Gtk::Overlay): the option's name in a bar at the top, below
// it the buttons on grey at 90 % opacity. A button runs the action with the option's id and its
// value and closes the pop-up; a click beside the buttons, the back arrow or Escape close it
// without a vote. It fades in over 200 ms unless the simplified display is on or the desktop
// turned animations off.
//
// To assistive technology it is a dialog named after the option; the focus moves into it on
// opening, Tab stays inside, and on closing the focus goes back to the control that opened it.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "objects/voting_option.h"

namespace zelvor {

class MyAppBar;
class VoteButton;

class VotePopup : public Gtk::EventBox {
 public:
  using Action = std::function<void(const std::string& optionId, int64_t value)>;
  static constexpr int kFadeMillis = 200;
  static constexpr double kBackgroundOpacity = 0.9;

  VotePopup(const std::string& votingType, const std::string& title, const VotingOption& option,
            Action action, bool slowMachine);
  ~VotePopup() override;

  // Lays a new pop-up over host's page and moves the focus into it; opener (may be nullptr)
  // gets the focus back when it closes. The overlay owns the pop-up; it is removed (and
  // freed) shortly after it closes.
  static VotePopup* open(Gtk::Overlay& host, const std::string& votingType, const std::string& title,
                         const VotingOption& option, Action action, bool slowMachine, Gtk::Widget* opener);

  // Closes without a vote.
  void close();
  bool isOpen() const { return open_; }
  // Whether opening fades in.
  bool animated() const { return animated_; }
  MyAppBar& appBar() { return *appBar_; }
  const std::vector<VoteButton*>& buttons() const { return buttons_; }
  // Emitted once when the pop-up closes, with or without a vote.
  sigc::signal<void>& signalClosed() { return signalClosed_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  void choose(int64_t value);
  void startFade();
  std::string optionId_;
  Action action_;
  MyAppBar* appBar_ = nullptr;
  std::vector<VoteButton*> buttons_;
  bool open_ = true;
  bool animated_ = false;
  guint tickId_ = 0;
  gint64 fadeStart_ = 0;
  // The control that opened the pop-up; cleared by GLib when it goes away first.
  GtkWidget* opener_ = nullptr;
  sigc::signal<void> signalClosed_;
};

}  // namespace zelvor
