// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AboutPage ("About"): the application's name, version, logo and description, the legal notice,
// the entries of its documents and "Open source Licenses". Route AboutRoute.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/page.h"
#include "ui/about/about_controller.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class AboutPage : public Page {
 public:
  static constexpr int kLogoSize = 100;
  static constexpr int kSideMargin = 20;

  explicit AboutPage(const PageContext& ctx);

  void refresh() override;

  const std::shared_ptr<AboutController>& controller() const { return controller_; }
  // The entries in screen order: the documents, then the licences.
  const std::vector<Gtk::Button*>& entries() const { return entries_; }
  std::string versionText() const { return version_.get_text(); }
  std::string legalText() const { return legal_.get_text(); }
  // An entry of About and of the lists it opens: title over an optional subtitle, an arrow at the
  // end, name as its accessible name (managed).
  static Gtk::Button* entryButton(Gtk::Widget* title, Gtk::Widget* subtitle, const std::string& name,
                                  std::function<void()> onTap);

 private:
  Gtk::Button* entry(const std::string& label, std::function<void()> onTap);

  std::shared_ptr<AboutController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label name_;
  Gtk::Label version_;
  Gtk::Label description_;
  Gtk::Label legal_;
  std::vector<Gtk::Button*> entries_;
};

}  // namespace zelvor
