// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LicenseListPage ("Open source Licenses"): one entry per library with its version and licence;
// a tap shows the licence text. Route LicenseListRoute.
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "pages/page.h"
#include "ui/about/license_list_controller.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class LicenseListPage : public Page {
 public:
  static constexpr int kSideMargin = 20;

  explicit LicenseListPage(const PageContext& ctx);

  void refresh() override;

  const std::shared_ptr<LicenseListController>& controller() const { return controller_; }
  // The entries in screen order (built once the catalogue was read).
  const std::vector<Gtk::Button*>& entries() const { return entries_; }
  // An entry's accessible name: "NAME VERSION, LICENCE".
  static std::string entryName(const LibraryLicense& library);

 private:
  Gtk::Widget* entry(const LibraryLicense& library);

  std::shared_ptr<LicenseListController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  bool built_ = false;
  std::vector<Gtk::Button*> entries_;
};

}  // namespace zelvor
