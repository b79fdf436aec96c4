// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MyAppBar: the bar at the top of every page, 56 pixels high. Its leading slot shows the logo
// on the start page and the back arrow ("Zurück") on a page pushed over another; then the
// title; the actions sit at the end.
#include <gtkmm.h>

#include <string>

namespace zelvor {

class MyAppBar : public Gtk::Box {
 public:
  static constexpr int kHeight = 56;

  explicit MyAppBar(const std::string& title = "", bool isStartPage = false);

  void setTitle(const std::string& title);
  std::string title() const { return title_.get_text(); }
  // Replaces the title text with a widget (kept by the caller or managed).
  void setTitleWidget(Gtk::Widget& widget);
  // Adds an action at the trailing end (in order of calls).
  void addAction(Gtk::Widget& action);

  bool isStartPage() const { return isStartPage_; }
  // The application logo, scaled to fit the bar.
  static Gtk::Image* logo();

  void setBackVisible(bool visible);
  Gtk::Button& backButton() { return back_; }
  sigc::signal<void>& signalBack() { return signalBack_; }

 private:
  bool isStartPage_;
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 4};
  sigc::signal<void> signalBack_;
};

// An icon-only button with its German accessible name (also its tooltip), e.g. "Menü".
Gtk::Button* iconButton(const std::string& iconName, const std::string& accessibleName);

}  // namespace zelvor
