// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
/* The embedding layer between the launcher and the application library.
 *
 * The launcher creates a project, gives it the entry arguments, creates a view for it and
 * puts the view into its window. The first time the view is mapped it runs the application's
 * entry point with those arguments, inside the view. Before that, the launcher hands a deep
 * link among its arguments over (zelvor_engine_hand_over_link). Nothing else crosses this
 * boundary. */
#include <gtk/gtk.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZELVOR_ENGINE_EXPORT __attribute__((visibility("default")))

/* What the application is started with: where its assets lie and its entry arguments.
 * Reference counted; a new project holds one reference. */
typedef struct _ZelvorEngineProject ZelvorEngineProject;

/* Native plug-ins offered to the application. Owned by its view. */
typedef struct _ZelvorPluginRegistry ZelvorPluginRegistry;

/* A project with the default locations: assets in data/assets beside the executable. */
ZELVOR_ENGINE_EXPORT ZelvorEngineProject* zelvor_engine_project_new(void);
ZELVOR_ENGINE_EXPORT ZelvorEngineProject* zelvor_engine_project_ref(ZelvorEngineProject* project);
ZELVOR_ENGINE_EXPORT void zelvor_engine_project_unref(ZelvorEngineProject* project);

/* Copies the NULL-terminated argument vector (NULL means none). */
ZELVOR_ENGINE_EXPORT void zelvor_engine_project_set_entrypoint_arguments(ZelvorEngineProject* project,
                                                                         char** arguments);
/* The stored arguments (NULL-terminated, owned by the project). */
ZELVOR_ENGINE_EXPORT const char* const* zelvor_engine_project_get_entrypoint_arguments(
    ZelvorEngineProject* project);
/* The assets folder (owned by the project). */
ZELVOR_ENGINE_EXPORT const char* zelvor_engine_project_get_assets_path(ZelvorEngineProject* project);

/* The view: a container widget that holds the project's reference and runs the application's
 * entry point once, after it is first mapped. */
ZELVOR_ENGINE_EXPORT GtkWidget* zelvor_engine_view_new(ZelvorEngineProject* project);
/* The view's plug-in registry, or NULL when widget is not an engine view. */
ZELVOR_ENGINE_EXPORT ZelvorPluginRegistry* zelvor_engine_view_get_registry(GtkWidget* view);

/* What zelvor_engine_hand_over_link did with the command line. */
typedef enum {
  ZELVOR_ENGINE_LINK_NONE,      /* no deep link among the arguments */
  ZELVOR_ENGINE_LINK_PENDING,   /* written into the hand-over file; no client runs: the one
                                   started now takes the link at start-up */
  ZELVOR_ENGINE_LINK_DELIVERED, /* written; the running client takes it over and comes to the
                                   front: nothing is left to do */
  ZELVOR_ENGINE_LINK_FAILED     /* there was a link, but it could not be written (logged) */
} ZelvorEngineLinkHandOver;

/* Deep links on the command line: the first argument that is a link of the scheme
 * "zelvor-vote:" (or carries "?c=") is written into the hand-over file "uniLink" of the data
 * folder (ZELVOR_DATA_DIR, else ~/.ZelvorClient). arguments: NULL-terminated, without the
 * program name; NULL means none. */
ZELVOR_ENGINE_EXPORT ZelvorEngineLinkHandOver zelvor_engine_hand_over_link(const char* const* arguments);

/* The native plug-in registration hook. This desktop build offers its platform services
 * through the application library itself, so it registers nothing. */
ZELVOR_ENGINE_EXPORT void zelvor_engine_register_plugins(ZelvorPluginRegistry* registry);

#ifdef __cplusplus
}
#endif
