/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The baseline of the start-up figure: a bare GTK 3 program that opens one 1280x720 window. */
#include <gtk/gtk.h>

static void activate(GtkApplication* app, gpointer data) {
  (void)data;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  gtk_widget_show(window);
}

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new("org.zelvor.bare_window", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
