// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CreateWalletPage: name and password of a new profile, then the confirmation. Route
// CreateWalletRoute.
#include <gtkmm.h>

#include <memory>

#include "pages/page.h"
#include "ui/wallet/create_wallet_controller.h"
#include "widgets/button_main.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"
#include "widgets/text_field_widget.h"

namespace zelvor {

// Forward declaration only; the card type is used in the implementation.
class CardWidget;

// Owns all its widgets as members and reads every piece of state from the shared
// CreateWalletController in refresh.
class CreateWalletPage : public Page {
 public:
  // App-bar title while the form shows. kTitleDone replaces it once walletCreated is set.
  static constexpr const char* kTitle = "Benutzerprofil einrichten";
  static constexpr const char* kTitleDone = "Benutzerprofil eingerichtet";
  // Text of the first card, above the form.
  static constexpr const char* kIntro =
      "Bitte lege ein Passwort fest, das nur Dir bekannt und schwer zu erraten ist. Es dient dazu, Dein "
      "Benutzerprofil auf diesem Gerät zu schützen und damit zu verhindern, dass jemand in Deinem Namen an "
      "Abstimmungen teilnimmt oder herausfindet, wie Du abgestimmt hast.\n\nBitte beachte, dass es keine "
      "Möglichkeit gibt, ein verlorenes Passwort wiederherzustellen. Darum merke es Dir gut oder notiere es "
      "und "
      "bewahre es an einem sicheren Ort auf.";
  // Text of the confirmation card, shown with "Verstanden" after the profile was created.
  static constexpr const char* kDoneText =
      "Dein Passwort wurde erfolgreich gespeichert und wird ab sofort dafür verwendet,Deine persönlichen "
      "Zugangs- und Abstimmungsdaten auf diesem Gerät zu schützen.\n\nBitte notiere das Passwort an einem "
      "sicheren Ort, damit Du es gegebenenfalls nachschlagen kannst. Wenn Du das Passwort verlierst, gibt es "
      "keine Möglichkeit, das Benutzerprofil wiederherzustellen. Der Zugriff auf bereits eingelöste "
      "Teilnahmecodes und die Teilnahme an den betreffenden Abstimmungen ist dann nicht mehr möglich.";

  explicit CreateWalletPage(const PageContext& ctx);
  ~CreateWalletPage() override;

  void refresh() override;

  // Access to the controller and to single widgets. The references are valid as long as the page
  // lives.
  const std::shared_ptr<CreateWalletController>& controller() const { return controller_; }
  TextFieldWidget& nameField() { return name_; }
  TextFieldWidget& pwdField() { return pwd_; }
  TextFieldWidget& pwdRepeatField() { return pwdRepeat_; }
  ButtonMain& finishButton() { return finish_; }
  ButtonMain& understoodButton() { return understood_; }
  Gtk::Label& fatalErrorLabel() { return fatalError_; }
  Gtk::Widget& inputView() { return inputView_; }
  Gtk::Widget& doneView() { return doneView_; }

 private:
  void submit();

  // Must stay declared before the fields: members are built in declaration order, and the fields'
  // Params read this controller's text values.
  std::shared_ptr<CreateWalletController> controller_;
  // allowEncrypt as of the last refresh, read by the repeat field's Enter handler.
  bool allowEncryptAtRefresh_ = false;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box inputView_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label intro_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 20};
  TextFieldWidget name_;
  TextFieldWidget pwd_;
  TextFieldWidget pwdRepeat_;
  // Hidden unless the controller reports fatalError.
  Gtk::Label fatalError_;
  ButtonMain finish_;
  // Shown instead of inputView_ once walletCreated is true.
  Gtk::Box doneView_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box doneColumn_{Gtk::ORIENTATION_VERTICAL, 20};
  Gtk::Label doneText_;
  ButtonMain understood_;
};

}  // namespace zelvor
