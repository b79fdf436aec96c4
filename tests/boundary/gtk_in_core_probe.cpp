// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled with exactly the core's flags by the core_rejects_gtk test, which expects this
// build to fail: the core never sees GTK headers.
#include <gtk/gtk.h>

int zelvorCoreBoundaryProbe() { return GTK_MAJOR_VERSION; }
