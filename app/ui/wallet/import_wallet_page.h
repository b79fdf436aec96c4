// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ImportWalletPage: reads an exported profile from a file and unlocks it. Route
// ImportWalletRoute; its result is the imported, unlocked profile, or empty when the page was
// left.
#include <gtkmm.h>

#include <memory>

#include "pages/page.h"
#include "ui/wallet/import_controller.h"
#include "widgets/button_main.h"
#include "widgets/my_app_bar.h"
#include "widgets/scroll_body.h"

namespace zelvor {

class ImportWalletPage : public Page {
 public:
  static constexpr const char* kTitle = "Benutzerprofil importieren";
  static constexpr const char* kText =
      "Wenn Du zu einem früheren Zeitpunkt ein Benutzerprofil exportiert hast, kannst Du es an dieser Stelle "
      "wieder importieren.Klicke auf „Datei auswählen“ und wähle dann die Datei aus, die beim Export "
      "erstellt "
      "wurde.";

  explicit ImportWalletPage(const PageContext& ctx);

  void refresh() override;

  const std::shared_ptr<ImportController>& controller() const { return controller_; }
  Gtk::Label& errorLabel() { return error_; }
  ButtonMain& chooseButton() { return choose_; }

 private:
  std::shared_ptr<ImportController> controller_;
  MyAppBar bar_;
  ScrollBody body_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label text_;
  Gtk::Label error_;
  ButtonMain choose_;
};

}  // namespace zelvor
