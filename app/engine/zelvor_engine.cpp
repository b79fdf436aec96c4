// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/zelvor_engine.h"

#include <string>
#include <vector>

#include "main.h"
#include "objects/storage/path_provider.h"
#include "objects/storage/uni_link_file.h"

struct _ZelvorEngineProject {
  gint refCount;
  gchar* assetsPath;
  gchar** entryArguments;
};

struct _ZelvorPluginRegistry {
  GtkWidget* view;  // not owned: the registry lives inside its view
};

namespace {

// The folder of the running executable; the current folder if /proc cannot tell.
gchar* executableDir() {
  g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return g_get_current_dir();
  return g_path_get_dirname(exe);
}

}  // namespace

extern "C" {

ZelvorEngineProject* zelvor_engine_project_new(void) {
  auto* project = g_new0(ZelvorEngineProject, 1);
  project->refCount = 1;
  g_autofree gchar* dir = executableDir();
  project->assetsPath = g_build_filename(dir, "data", "assets", nullptr);
  project->entryArguments = g_new0(gchar*, 1);
  return project;
}

ZelvorEngineProject* zelvor_engine_project_ref(ZelvorEngineProject* project) {
  g_return_val_if_fail(project != nullptr, nullptr);
  g_atomic_int_inc(&project->refCount);
  return project;
}

void zelvor_engine_project_unref(ZelvorEngineProject* project) {
  if (!project) return;
  if (!g_atomic_int_dec_and_test(&project->refCount)) return;
  g_free(project->assetsPath);
  g_strfreev(project->entryArguments);
  g_free(project);
}

void zelvor_engine_project_set_entrypoint_arguments(ZelvorEngineProject* project, char** arguments) {
  g_return_if_fail(project != nullptr);
  g_strfreev(project->entryArguments);
  project->entryArguments = arguments ? g_strdupv(arguments) : g_new0(gchar*, 1);
}

const char* const* zelvor_engine_project_get_entrypoint_arguments(ZelvorEngineProject* project) {
  g_return_val_if_fail(project != nullptr, nullptr);
  return project->entryArguments;
}

const char* zelvor_engine_project_get_assets_path(ZelvorEngineProject* project) {
  g_return_val_if_fail(project != nullptr, nullptr);
  return project->assetsPath;
}

ZelvorEngineLinkHandOver zelvor_engine_hand_over_link(const char* const* arguments) {
  std::vector<std::string> list;
  for (const char* const* arg = arguments; arg && *arg; ++arg) list.emplace_back(*arg);
  using zelvor::UniLinkFile;
  bool anyLink = false;
  for (const auto& a : list) anyLink = anyLink || UniLinkFile::isLinkArgument(a);
  if (!anyLink) return ZELVOR_ENGINE_LINK_NONE;
  // The same folder the client resolves.
  zelvor::PathProvider pathProvider;
  switch (UniLinkFile::handOver(list, pathProvider.getAppDataPath())) {
    case UniLinkFile::HandOver::none:
      return ZELVOR_ENGINE_LINK_NONE;
    case UniLinkFile::HandOver::pending:
      return ZELVOR_ENGINE_LINK_PENDING;
    case UniLinkFile::HandOver::delivered:
      return ZELVOR_ENGINE_LINK_DELIVERED;
    case UniLinkFile::HandOver::failed:
      break;
  }
  return ZELVOR_ENGINE_LINK_FAILED;
}

void zelvor_engine_register_plugins(ZelvorPluginRegistry* registry) {
  // Platform services are provided by the application library itself (app/platform/gtk).
  (void)registry;
}

}  // extern "C"

// ---- The view --------------------------------------------------------------------------

G_BEGIN_DECLS
#define ZELVOR_TYPE_ENGINE_VIEW (zelvor_engine_view_get_type())
G_DECLARE_FINAL_TYPE(ZelvorEngineView, zelvor_engine_view, ZELVOR, ENGINE_VIEW, GtkBin)
G_END_DECLS

struct _ZelvorEngineView {
  GtkBin parent_instance;
  ZelvorEngineProject* project;
  ZelvorPluginRegistry registry;
  gboolean started;
  guint startSource;
};

G_DEFINE_TYPE(ZelvorEngineView, zelvor_engine_view, GTK_TYPE_BIN)

namespace {

gboolean runEntryPoint(gpointer data) {
  auto* self = ZELVOR_ENGINE_VIEW(data);
  self->startSource = 0;
  std::vector<std::string> arguments;
  for (const char* const* arg = zelvor_engine_project_get_entrypoint_arguments(self->project); arg && *arg;
       ++arg)
    arguments.emplace_back(*arg);
  zelvor::main(std::move(arguments), GTK_WIDGET(self));
  return G_SOURCE_REMOVE;
}

void engineViewMap(GtkWidget* widget) {
  GTK_WIDGET_CLASS(zelvor_engine_view_parent_class)->map(widget);
  auto* self = ZELVOR_ENGINE_VIEW(widget);
  if (self->started) return;
  self->started = TRUE;
  // Started from the main loop rather than inside the map, so that whoever shows the view
  // finishes setting it up first (as the launcher does: plug-ins, focus).
  self->startSource = g_idle_add_full(G_PRIORITY_DEFAULT, runEntryPoint, self, nullptr);
}

void engineViewDispose(GObject* object) {
  auto* self = ZELVOR_ENGINE_VIEW(object);
  if (self->startSource) {
    g_source_remove(self->startSource);
    self->startSource = 0;
  }
  g_clear_pointer(&self->project, zelvor_engine_project_unref);
  G_OBJECT_CLASS(zelvor_engine_view_parent_class)->dispose(object);
}

}  // namespace

// The view holds the pages and never the focus itself: a container that can take the focus keeps
// it, and Tab or an arrow key would never reach a control again. Asked for the focus (the
// launcher does so at start), it hands it to the first control that takes it.
static void engineViewGrabFocus(GtkWidget* widget) {
  gtk_widget_child_focus(widget, GTK_DIR_TAB_FORWARD);
}

static void zelvor_engine_view_class_init(ZelvorEngineViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = engineViewDispose;
  GTK_WIDGET_CLASS(klass)->grab_focus = engineViewGrabFocus;
  GTK_WIDGET_CLASS(klass)->map = engineViewMap;
  gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "zelvor-engine-view");
}

static void zelvor_engine_view_init(ZelvorEngineView* self) {
  self->registry.view = GTK_WIDGET(self);
  gtk_widget_set_hexpand(GTK_WIDGET(self), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(self), TRUE);
}

extern "C" {

GtkWidget* zelvor_engine_view_new(ZelvorEngineProject* project) {
  g_return_val_if_fail(project != nullptr, nullptr);
  auto* self = ZELVOR_ENGINE_VIEW(g_object_new(ZELVOR_TYPE_ENGINE_VIEW, nullptr));
  self->project = zelvor_engine_project_ref(project);
  return GTK_WIDGET(self);
}

ZelvorPluginRegistry* zelvor_engine_view_get_registry(GtkWidget* view) {
  if (!view || !ZELVOR_IS_ENGINE_VIEW(view)) return nullptr;
  return &ZELVOR_ENGINE_VIEW(view)->registry;
}

}  // extern "C"
