// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ApiServerPage: the server selection. Route ApiServerRoute. One card lists the servers of
// ApiServerController::servers (the profile's first, then those on offer); choosing one runs
// onServerSelected. The body lies under the veil while the controller waits.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/page.h"
#include "ui/api_server/api_server_controller.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class ApiServer;
class CardWidget;
class LoaderBox;

class ApiServerPage : public Page {
 public:
  explicit ApiServerPage(const PageContext& ctx);

  void refresh() override;

  const std::shared_ptr<ApiServerController>& controller() const { return controller_; }
  // The entries in screen order (one button per server).
  std::vector<Gtk::Button*> entries() const { return entries_; }
  // How often the list was built (it is rebuilt only when the servers changed).
  int listBuilds() const { return listBuilds_; }
  LoaderBox& loaderBox() { return *loader_; }
  CardWidget& card() { return *card_; }

  // The accessible name of an entry: its title on one line.
  static std::string entryName(const ApiServer& server);

 private:
  void rebuildList();
  Gtk::Widget* entry(const std::shared_ptr<ApiServer>& server);

  std::shared_ptr<ApiServerController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  LoaderBox* loader_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL};
  CardWidget* card_ = nullptr;
  ErrorMessageSnackBar errorBar_;
  std::string listKey_;
  bool listBuilt_ = false;
  std::vector<Gtk::Button*> entries_;
  int listBuilds_ = 0;
};

}  // namespace zelvor
