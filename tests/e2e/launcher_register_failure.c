/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The launcher's failed-registration path, in process: the application's D-Bus object path is
 * taken on this process's session-bus connection before the launcher runs, so
 * g_application_register fails. Expect the warning, exit status 1 and no window. */
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

int zelvor_runner_main(int argc, char** argv);

static gchar* captured_warning = NULL;

static void capture(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  (void)domain, (void)level, (void)data;
  if (!captured_warning) captured_warning = g_strdup(message);
}

static const GDBusInterfaceVTable no_calls = {0};

int main(void) {
  g_autoptr(GError) error = NULL;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  g_autoptr(GDBusNodeInfo) node =
      g_dbus_node_info_new_for_xml("<node><interface name='org.gtk.Application'/></node>", &error);
  g_assert_no_error(error);
  /* The object path GApplication derives from the id: "/" and the id with "." as "/", "-" as "_". */
  g_autofree gchar* path = g_strconcat("/", ZELVOR_APPLICATION_ID, NULL);
  g_strdelimit(path, ".", '/');
  g_strdelimit(path, "-", '_');
  guint id = g_dbus_connection_register_object(bus, path, node->interfaces[0], &no_calls,
                                               NULL, NULL, &error);
  g_assert_no_error(error);
  g_assert_cmpuint(id, !=, 0);

  g_log_set_handler(NULL, G_LOG_LEVEL_WARNING, capture, NULL);
  char* argv[] = {"zelvor_runner", "some", "argument", NULL};
  int status = zelvor_runner_main(3, argv);

  int failures = 0;
  if (status != 1) {
    fprintf(stderr, "exit status %d, expected 1\n", status);
    failures++;
  }
  if (!captured_warning || !g_str_has_prefix(captured_warning, "Failed to register: ") ||
      strlen(captured_warning) <= strlen("Failed to register: ")) {
    fprintf(stderr, "warning was: %s\n", captured_warning ? captured_warning : "(none)");
    failures++;
  }
  GList* windows = gtk_window_list_toplevels();
  if (windows) {
    fprintf(stderr, "a window was created\n");
    failures++;
  }
  g_list_free(windows);
  if (!failures) printf("ok: %s, status %d\n", captured_warning, status);
  g_free(captured_warning);
  return failures ? 1 : 0;
}
