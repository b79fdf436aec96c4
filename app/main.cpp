// SPDX-License-Identifier: GPL-3.0-or-later
#include "main.h"

#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "my_app.h"
#include "platform/gtk/assets.h"
#include "platform/gtk/gtk_life_cycle_observer.h"
#include "platform/gtk/gtk_window_service.h"
#include "platform/platform.h"
#include "utils/asset_files.h"
#include "utils/kvstore/kv_store.h"
#include "utils/log.h"

namespace zelvor {

namespace {

// gtkmm inside a library loaded by a C program: its wrappers must be registered before the
// first Glib::wrap of a widget the launcher made.
void ensureBindings() {
  static bool done = false;
  if (done) return;
  Gtk::Main::init_gtkmm_internals();
  done = true;
}

// Test aid: with ZELVOR_ENTRY_ARGUMENTS_FILE set, the entry arguments are written there, each
// followed by a NUL byte, so tests can see exactly what arrived. Off unless asked for.
void dumpEntryArguments(const std::vector<std::string>& entryArguments) {
  const char* file = std::getenv("ZELVOR_ENTRY_ARGUMENTS_FILE");
  if (!file || !*file) return;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const auto& arg : entryArguments) out << arg << '\0';
}

// Keeps the engine view alive while the start-up awaits.
struct ViewRef {
  explicit ViewRef(GtkWidget* w) : widget(GTK_WIDGET(g_object_ref(w))) {}
  ~ViewRef() { g_object_unref(widget); }
  ViewRef(const ViewRef&) = delete;
  ViewRef& operator=(const ViewRef&) = delete;
  GtkWidget* widget;
};

// The application window: the engine view's top level (the launcher's window).
GtkWindow* applicationWindow(GtkWidget* engineView) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(engineView);
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

// The key-value store's default folder: the user's documents folder, else the home folder.
std::string documentsFolder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  return documents ? documents : g_get_home_dir();
}

// The core reads its resource files (the server list file) from the bundle's data/assets
// beside lib/; a build folder without one keeps the core's own fallback.
void useBundleAssets() {
  std::error_code ec;
  const std::filesystem::path bundle =
      (std::filesystem::path(clientLibraryDir()) / ".." / "data" / "assets").lexically_normal();
  if (std::filesystem::is_directory(bundle, ec)) AssetFiles::setFolder(bundle.string());
}

Task<void> runEntryPoint(std::vector<std::string> entryArguments, GtkWidget* engineView) {
  auto view = std::make_shared<ViewRef>(engineView);
  GtkWindow* window = applicationWindow(view->widget);

  ensureBindings();

  if (window) {
    Platform::instance().window = std::make_shared<GtkWindowService>(window);
  } else {
    Log::w("main", "the engine view is not inside a window: no window service");
  }

  Log::d("main", "main");
  Log::d("main", "entry arguments: " + std::to_string(entryArguments.size()));
  dumpEntryArguments(entryArguments);

  KvStore::init(documentsFolder());
  useBundleAssets();

  auto controller = ControllerRegistry::instance().put(std::make_shared<MainController>());
  // The window's focus and minimising reach the LifeCycleController MainController registered.
  if (window) GtkLifeCycleObserver::attach(window);

  co_await controller->initController();

  MyApp::mount(view->widget);
}

}  // namespace

void main(std::vector<std::string> entryArguments, GtkWidget* engineView) {
  spawn(runEntryPoint(std::move(entryArguments), engineView), "main");
}

}  // namespace zelvor
