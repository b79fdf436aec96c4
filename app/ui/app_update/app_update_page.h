// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AppUpdatePage ("App Info"): the installed version and data folder, the published version and
// its download address (a link), and "Check for updates". Route AppUpdateRoute.
#include <gtkmm.h>

#include <memory>
#include <string>

#include "pages/page.h"
#include "ui/app_update/app_update_controller.h"
#include "widgets/button_sub.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class AppUpdatePage : public Page {
 public:
  static constexpr const char* kNotSet = "Not set";
  static constexpr const char* kCheckForUpdates = "Check for updates";

  explicit AppUpdatePage(const PageContext& ctx);

  void refresh() override;

  const std::shared_ptr<AppUpdateController>& controller() const { return controller_; }
  // The value shown under a tile's title ("Package name", "Installed App Rev", ...).
  std::string valueOf(const std::string& title) const;
  ButtonSub& checkButton() { return checkButton_; }

 private:
  // A tile: the title over the value (links clickable); returns the value's label.
  Gtk::Label* _infoTile(const std::string& title);
  void setValue(const std::string& title, const std::string& value);

  std::shared_ptr<AppUpdateController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  ErrorMessageSnackBar errorBar_;
  ButtonSub checkButton_;
  std::vector<std::pair<std::string, Gtk::Label*>> values_;
  int shownFailures_ = 0;
};

}  // namespace zelvor
