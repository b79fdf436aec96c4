// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ButtonMain: the full-width primary button. Without onPressed it is disabled.
#include <gtkmm.h>

#include <functional>
#include <string>

namespace zelvor {

enum class ButtonStyle {
  Default,  // outlined, thin grey border, slightly rounded corners
  Voting,   // the ballot's send button: white 20 px bold on blue accent, taller
};

class ButtonMain : public Gtk::Button {
 public:
  static constexpr ButtonStyle styleDefault = ButtonStyle::Default;
  static constexpr ButtonStyle styleVoting = ButtonStyle::Voting;

  ButtonMain(const std::string& label, std::function<void()> onPressed, ButtonStyle style = styleDefault);
  // With a ready child (kept by the caller or managed).
  ButtonMain(Gtk::Widget& child, std::function<void()> onPressed, ButtonStyle style = styleDefault);

  // None disables the button.
  void setOnPressed(std::function<void()> onPressed);
  void setStyle(ButtonStyle style);
  ButtonStyle style() const { return style_; }

 protected:
  // Without a child yet (subclasses add their own).
  ButtonMain(std::function<void()> onPressed, ButtonStyle style);

 private:
  void init(ButtonStyle style);
  std::function<void()> onPressed_;
  ButtonStyle style_ = styleDefault;
};

}  // namespace zelvor
