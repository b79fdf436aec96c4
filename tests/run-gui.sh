#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a GUI test command inside a private X server and D-Bus session, with accessibility on.
set -euo pipefail
export GDK_GL=disable
export GTK_MODULES=gail:atk-bridge
export NO_AT_BRIDGE=0
export GDK_BACKEND=x11
TMP_HOME=$(mktemp -d)
trap 'rm -rf "$TMP_HOME"' EXIT
export HOME="$TMP_HOME"
export ZELVOR_DATA_DIR="$TMP_HOME/data"
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$@"
