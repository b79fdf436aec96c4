// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtkmm.h>

#include <functional>

#include "platform/file_chooser.h"

namespace zelvor {

// The desktop's open and save dialogs (native where a portal offers them).
class GtkFileChooser : public FileChooser {
 public:
  explicit GtkFileChooser(std::function<Gtk::Window*()> parent) : parent_(std::move(parent)) {}

  Task<std::optional<std::string>> openTextFile() override;
  Task<std::optional<std::string>> saveFile(std::string folder, std::string suggestedName) override;
  std::string documentsFolder() const override;

 private:
  std::function<Gtk::Window*()> parent_;
};

}  // namespace zelvor
