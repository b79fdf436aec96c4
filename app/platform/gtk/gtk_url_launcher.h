// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtkmm.h>

#include <functional>

#include "platform/url_launcher.h"

namespace zelvor {

// Opens addresses with the desktop's default handler (the browser for http/https).
class GtkUrlLauncher : public UrlLauncher {
 public:
  explicit GtkUrlLauncher(std::function<Gtk::Window*()> parent) : parent_(std::move(parent)) {}
  Task<LaunchResult> launchURL(std::string url) override;

 private:
  std::function<Gtk::Window*()> parent_;
};

}  // namespace zelvor
