// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KeyManagerPage: the identity check through the server's key service. Route KeyManagerRoute
// with the server. Under the message bar it shows the information card the controller names
// (KeyManagerInfoCard); the check itself runs in a separate browser window. Back navigation
// asks the controller (it closes the window and aborts, or goes home when finished).
#include <gtkmm.h>

#include <memory>

#include "pages/page.h"
#include "ui/server_user_manager/key_manager_page_controller.h"
#include "ui/server_user_manager/widgets/key_manager_info_card.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class ApiServer;
class LoaderBox;

class KeyManagerPage : public Page {
 public:
  KeyManagerPage(const PageContext& ctx, std::shared_ptr<ApiServer> server);

  void refresh() override;
  Task<bool> onWillPop() override;

  const std::shared_ptr<KeyManagerPageController>& controller() const { return controller_; }
  KeyManagerInfoCard& infoCard() { return info_; }
  LoaderBox& loaderBox() { return *loader_; }

 private:
  // What a button of the card does.
  void run(KeyManagerInfoCard::Action action);

  std::shared_ptr<ApiServer> server_;
  std::shared_ptr<KeyManagerPageController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  LoaderBox* loader_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  ErrorMessageSnackBar errorBar_;
  KeyManagerInfoCard info_;
};

}  // namespace zelvor
