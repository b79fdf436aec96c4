// SPDX-License-Identifier: GPL-3.0-or-later
#include "my_app.h"

#include <gtkmm.h>

#include "controller/main_controller.h"
#include "objects/check_for_update.h"
#include "platform/gtk/assets.h"
#include "platform/gtk/gtk_browser_window_factory.h"
#include "platform/gtk/gtk_clipboard_service.h"
#include "platform/gtk/gtk_dialog_service.h"
#include "platform/gtk/gtk_file_chooser.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/gtk/gtk_url_launcher.h"
#include "platform/platform.h"
#include "ui/home/index_error_page.h"
#include "ui/home/index_page.h"
#include "ui/routes.h"
#include "utils/log.h"
#include "widgets/message_bar_area.h"
#include "widgets/snack_bar_area.h"

namespace zelvor {
namespace {
constexpr const char* kTag = "MyApp";

// Loads the CSS theme at most once per process: the flag is set before loading, so a missing file
// or a failed parse is not retried on a later mount.
void loadTheme() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  const std::string path = assetPath("style/zelvor.css");
  // An empty path means there is no theme file, and the default styling stays.
  if (path.empty()) return;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_path(path);
  } catch (const Glib::Error& e) {
    Log::w(kTag, "cannot load the theme " + path + ": " + std::string(e.what()));
    return;
  }
  // Applies to every widget on the default screen, at application priority, so its rules override
  // the toolkit theme.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

bool walletsBoxError() {
  // Without a MainController (widget tests) there is no store error to show.
  auto main = MainController::to();
  return main && main->walletsBoxError;
}
}  // namespace

void MyApp::mount(GtkWidget* engineView) {
  // The wrappers must be registered before Glib::wrap of the launcher's widget just below.
  Gtk::Main::init_gtkmm_internals();
  loadTheme();

  // engineView must be a GtkContainer; the root overlay becomes its child.
  auto* host = Glib::wrap(GTK_CONTAINER(engineView));
  auto* root = Gtk::make_managed<Gtk::Overlay>();
  root->get_style_context()->add_class("zelvor-root");
  auto* stack = Gtk::make_managed<Gtk::Stack>();
  stack->set_hexpand(true);
  stack->set_vexpand(true);
  root->add(*stack);
  auto* notices = Gtk::make_managed<MessageBarArea>();
  root->add_overlay(*notices);
  // Both overlay areas take input themselves instead of passing clicks through to the page
  // beneath.
  root->set_overlay_pass_through(*notices, false);
  auto* snackBars = Gtk::make_managed<SnackBarArea>();
  root->add_overlay(*snackBars);
  root->set_overlay_pass_through(*snackBars, false);
  host->add(*root);
  root->show();
  stack->show();

  // The top level is looked up at each call rather than captured now, so the services get the
  // window the root sits in when they act; the lambda gives nullptr when the top level is not a
  // Gtk::Window.
  auto window = [root]() -> Gtk::Window* { return dynamic_cast<Gtk::Window*>(root->get_toplevel()); };
  auto& p = Platform::instance();
  // The navigator switches pages inside the stack; all services are installed before the first
  // route is shown, so that page can already use them.
  auto navigator = std::make_shared<GtkNavigator>(*stack);
  p.navigator = navigator;
  p.dialogs = std::make_shared<GtkDialogService>(window);
  p.clipboard = std::make_shared<GtkClipboardService>();
  p.files = std::make_shared<GtkFileChooser>(window);
  p.urls = std::make_shared<GtkUrlLauncher>(window);
  p.browserWindows = std::make_shared<GtkBrowserWindowFactory>();
  // The check runs only when something calls this function, not at mount.
  p.updateCheck = [] { return CheckForUpdate::check(); };

  // Chooses the first page: the store-error page when MainController reported a wallets box error,
  // else the home page.
  if (walletsBoxError())
    navigator->replaceAll<IndexErrorRoute>();
  else
    navigator->replaceAll<IndexRoute>();
}

}  // namespace zelvor
