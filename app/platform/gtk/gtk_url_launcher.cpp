// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/gtk_url_launcher.h"

#include <gtk/gtk.h>

#include "utils/log.h"

namespace zelvor {

// Completes without suspending: the result is known as soon as gtk_show_uri_on_window returns.
Task<LaunchResult> GtkUrlLauncher::launchURL(std::string url) {
  // parent_ may be empty or may return null; the URI is then shown without a parent window.
  Gtk::Window* parent = parent_ ? parent_() : nullptr;
  GError* error = nullptr;
  const gboolean ok =
      gtk_show_uri_on_window(parent ? parent->gobj() : nullptr, url.c_str(), GDK_CURRENT_TIME, &error);
  if (!ok) {
    // GLib may report failure without filling error, so the message falls back to an empty string.
    Log::w("launchURL", std::string("cannot open ") + url + ": " + (error ? error->message : ""));
    g_clear_error(&error);
    co_return LaunchResult{false, couldNotLaunch(url)};
  }
  co_return LaunchResult{true, ""};
}

}  // namespace zelvor
