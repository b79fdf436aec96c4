// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DecryptWalletPage: asks for the password of a stored profile. Route DecryptWalletRoute with
// the locked profile as its argument; its result is true once the profile is unlocked, empty
// when the page was left.
#include <gtkmm.h>

#include <memory>

#include "pages/page.h"
#include "ui/wallet/decrypt_wallet_controller.h"
#include "widgets/button_submit.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"
#include "widgets/text_field_widget.h"

namespace zelvor {

class Wallet;

class DecryptWalletPage : public Page {
 public:
  static constexpr const char* kCardTitle =
      "Bitte gib das Passwort ein, das Du für Dein Benutzerprofil festgelegt hast.";
  static constexpr const char* kExplanation =
      "Solltest Du Dein Passwort vergessen haben, navigiere zurück zur Startseite und aktiviere im "
      "Funktionsmenü oben rechts (≡) den erweiterten Modus.Du kannst dann ein neues Benutzerprofil "
      "erstellen. "
      "Beachte aber, dass Du dann nicht mehr an Abstimmungen teilnehmen kannst, deren Teilnahmecodesunter "
      "dem "
      "alten Benutzerprofil eingelöst wurden.";

  DecryptWalletPage(const PageContext& ctx, std::shared_ptr<Wallet> locked);
  ~DecryptWalletPage() override;

  void refresh() override;

  // "Passwort eingeben (" + the profile's name, else its user id, else nothing + ")".
  static std::string title(const Wallet* wallet);

  const std::shared_ptr<DecryptWalletController>& controller() const { return controller_; }
  TextFieldWidget& pwdField() { return pwd_; }
  ButtonSubmit& submitButton() { return submit_; }

 private:
  std::shared_ptr<Wallet> wallet_;
  std::shared_ptr<DecryptWalletController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 20};
  Gtk::Label explanation_;
  TextFieldWidget pwd_;
  ButtonSubmit submit_;
};

}  // namespace zelvor
