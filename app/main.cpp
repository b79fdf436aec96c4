#include "main.h"

#include <gtkmm.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include "async/async.h"
#include "my_app.h"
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

Task<void> runEntryPoint(std::vector<std::string> entryArguments, GtkWidget* engineView) {
  auto view = std::make_shared<ViewRef>(engineView);
  ensureBindings();
  Log::d("main", "main");
  Log::d("main", "entry arguments: " + std::to_string(entryArguments.size()));
  dumpEntryArguments(entryArguments);
  MyApp::mount(view->widget);
  co_return;
}

}  // namespace

void main(std::vector<std::string> entryArguments, GtkWidget* engineView) {
  spawn(runEntryPoint(std::move(entryArguments), engineView), "main");
}

}  // namespace zelvor
