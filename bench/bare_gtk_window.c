/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The baseline of the start-up figure: a bare GTK 3 program that opens one 1280x720 window.
 * With ZELVOR_REPORT_FIRST_FRAME set it prints one line once the window drew its first frame,
 * as the client does for its home page. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)cr;
  (void)data;
  puts("bare: first frame");
  fflush(stdout);
  g_signal_handlers_disconnect_by_func(widget, G_CALLBACK(on_draw), NULL);
  return FALSE;
}

static void activate(GtkApplication* app, gpointer data) {
  (void)data;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  const char* asked = getenv("ZELVOR_REPORT_FIRST_FRAME");
  if (asked && *asked) g_signal_connect_after(window, "draw", G_CALLBACK(on_draw), NULL);
  gtk_widget_show(window);
}

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new("org.zelvor.bare_window", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
