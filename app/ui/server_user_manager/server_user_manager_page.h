// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ServerUserManagerPage: registration of the profile's own account on a server. Route
// ServerUserManagerRoute with the server. It offers the server's identity check (when it has a
// key service), the manual entry of a participant id and verification code, and going on
// without verification; after a manual registration it confirms the new identity.
#include <gtkmm.h>

#include <memory>
#include <string>

#include "pages/page.h"
#include "ui/server_user_manager/server_user_manager_controller.h"
#include "ui/server_user_manager/widgets/identity_created_card.h"
#include "widgets/button_main.h"
#include "widgets/button_submit.h"
#include "widgets/card_widget.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"
#include "widgets/text_field_widget.h"

namespace zelvor {

class ApiServer;
class LoaderBox;

class ServerUserManagerPage : public Page {
 public:
  // Marks a field the participant must fill in.
  static constexpr const char* kRequiredMark = " *";

  ServerUserManagerPage(const PageContext& ctx, std::shared_ptr<ApiServer> server);

  void refresh() override;

  const std::shared_ptr<ServerUserManagerController>& controller() const { return controller_; }
  LoaderBox& loaderBox() { return *loader_; }
  IdentityCreatedCard& identityCard() { return identity_; }
  CardWidget& verificationCard() { return *verificationCard_; }
  CardWidget& manualCard() { return *manualCard_; }
  CardWidget& withoutCard() { return *withoutCard_; }
  Gtk::Label& hostLabel() { return host_; }
  Gtk::Label& urlLabel() { return url_; }
  Gtk::Label& verificationText() { return verificationText_; }
  ButtonMain& startButton() { return start_; }
  TextFieldWidget& participantIdField() { return participantId_; }
  TextFieldWidget& verificationCodeField() { return verificationCode_; }
  ButtonSubmit& manualButton() { return manual_; }
  ButtonMain& withoutButton() { return without_; }

 private:
  std::shared_ptr<ApiServer> server_;
  std::shared_ptr<ServerUserManagerController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  LoaderBox* loader_ = nullptr;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
  IdentityCreatedCard identity_;
  ErrorMessageSnackBar errorBar_;

  Gtk::Box verificationColumn_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label host_;
  Gtk::Label url_;
  Gtk::Label verificationText_;
  ButtonMain start_;
  CardWidget* verificationCard_ = nullptr;

  Gtk::Box manualColumn_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label manualHeading_;
  TextFieldWidget participantId_;
  TextFieldWidget verificationCode_;
  ButtonSubmit manual_;
  CardWidget* manualCard_ = nullptr;

  ButtonMain without_;
  CardWidget* withoutCard_ = nullptr;
  std::string shownHost_ = "\n";
};

}  // namespace zelvor
