// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Alert and confirmation dialogs as modal GTK message dialogs over the application window.
#include <gtkmm.h>

#include <functional>

#include "platform/dialog_service.h"

namespace zelvor {

class GtkDialogService : public DialogService {
 public:
  // parent gives the window the dialogs belong to (may give nullptr).
  explicit GtkDialogService(std::function<Gtk::Window*()> parent) : parent_(std::move(parent)) {}

  Task<void> alert(std::string title, std::string message, std::string okText = "OK") override;
  Task<bool> confirm(std::string title, std::string message, std::string okText = "OK",
                     std::string cancelText = "Abbrechen", bool destructive = false) override;

 private:
  std::function<Gtk::Window*()> parent_;
};

}  // namespace zelvor
