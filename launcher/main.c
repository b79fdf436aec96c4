/* SPDX-License-Identifier: GPL-3.0-or-later */
/* zelvor_runner: opens the application window, puts the engine view into it and hands the
 * command-line arguments (without the program name) to the application library. Given a deep
 * link while a client runs, it hands the link to that client and ends without a window. */
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "engine/zelvor_engine.h"

/* The build sets the id of the desktop entry; a build without it keeps a working one. */
#ifndef ZELVOR_APPLICATION_ID
#define ZELVOR_APPLICATION_ID "example.zelvor.Vote"
#endif
#define ZELVOR_WINDOW_TITLE "Zelvor Vote Launcher"

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

struct _MyApplication {
  GtkApplication parent_instance;
  char** entry_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

/* A header bar everywhere except under an X11 window manager other than GNOME Shell, where
 * a client-side title bar would sit under the manager's own decorations. */
static gboolean use_header_bar(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  if (GDK_IS_X11_SCREEN(screen)) {
    const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
    if (g_strcmp0(wm_name, "GNOME Shell") != 0) return FALSE;
  }
#else
  (void)window;
#endif
  return TRUE;
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (use_header_bar(window)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, ZELVOR_WINDOW_TITLE);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, ZELVOR_WINDOW_TITLE);
  }

  gtk_window_set_default_size(window, 1280, 720);
  gtk_widget_show(GTK_WIDGET(window));

  ZelvorEngineProject* project = zelvor_engine_project_new();
  zelvor_engine_project_set_entrypoint_arguments(project, self->entry_arguments);

  GtkWidget* view = zelvor_engine_view_new(project);
  gtk_widget_show(view);
  gtk_container_add(GTK_CONTAINER(window), view);

  zelvor_engine_register_plugins(zelvor_engine_view_get_registry(view));

  gtk_widget_grab_focus(view);
  zelvor_engine_project_unref(project);
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  /* Everything after the program name, in order. */
  self->entry_arguments = g_strdupv(*arguments + 1);

  /* A deep link goes into the data folder's hand-over file. A running client takes it from
   * there and comes to the front, so this process opens no window; otherwise the client
   * started below finds it at start-up. */
  const char* const* link_arguments = (const char* const*)self->entry_arguments;
  if (zelvor_engine_hand_over_link(link_arguments) == ZELVOR_ENGINE_LINK_DELIVERED) {
    *exit_status = 0;
    return TRUE;
  }

  g_autoptr(GError) error = NULL;
  if (!g_application_register(application, NULL, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entry_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {
  (void)self;
}

static MyApplication* my_application_new(void) {
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", ZELVOR_APPLICATION_ID,
                                     "flags", G_APPLICATION_NON_UNIQUE, NULL));
}

int main(int argc, char** argv) {
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
