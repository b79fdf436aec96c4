#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, installs the bundle into out/bundle and starts the client.
# Arguments are handed to the client. Without a display (no DISPLAY or WAYLAND_DISPLAY, e.g.
# over ssh) the client runs inside a virtual X server, which shows that it starts but nothing more.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only what the bundle and the sandbox need: the tests are built by scripts/test.sh.
bash scripts/build.sh zelvor_runner zelvor_client zelvor_web zelvor_sandbox
BUILD_DIR=${ZELVOR_BUILD_DIR:-build}
BUNDLE=${ZELVOR_BUNDLE_DIR:-$PWD/out/bundle}
cmake --install "$BUILD_DIR" --prefix "$BUNDLE" >/dev/null
echo "Bundle: $BUNDLE (desktop entry: $BUNDLE/zelvor-vote.desktop)"
# The local sandbox voting server (demo data) unless ZELVOR_NO_SANDBOX=1: initialised once in
# out/sandbox, started on a free port, stopped again when the client ends. The client trusts its
# CA, finds it through the server list and keeps its own data folder (out/client-data).
SANDBOX_PID=
if [ "${ZELVOR_NO_SANDBOX:-0}" != 1 ]; then
  SANDBOX_BIN="$BUILD_DIR/sandbox/zelvor_sandbox"
  SANDBOX_DIR=${ZELVOR_SANDBOX_DIR:-$PWD/out/sandbox}
  "$SANDBOX_BIN" init --data "$SANDBOX_DIR" >/dev/null
  SANDBOX_LOG="$SANDBOX_DIR/serve.log"
  "$SANDBOX_BIN" serve --data "$SANDBOX_DIR" --port "${ZELVOR_SANDBOX_PORT:-0}" >"$SANDBOX_LOG.out" 2>"$SANDBOX_LOG" &
  SANDBOX_PID=$!
  trap 'kill "$SANDBOX_PID" 2>/dev/null; wait "$SANDBOX_PID" 2>/dev/null || true' EXIT
  SANDBOX_URL=
  for _ in $(seq 1 300); do
    SANDBOX_URL=$(sed -n 's/^listening on //p' "$SANDBOX_LOG.out" 2>/dev/null)
    [ -n "$SANDBOX_URL" ] && break
    kill -0 "$SANDBOX_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$SANDBOX_URL" ]; then
    echo "The sandbox did not start; see $SANDBOX_LOG" >&2
    exit 1
  fi
  export ZELVOR_CA_FILE="$SANDBOX_DIR/ca.pem"
  export ZELVOR_SERVER_LIST_URL="$SANDBOX_URL/server-list"
  export ZELVOR_APP_HOST="$SANDBOX_URL/"
  export ZELVOR_DATA_DIR=${ZELVOR_DATA_DIR:-$PWD/out/client-data}
  mkdir -p "$ZELVOR_DATA_DIR"
  echo "Sandbox: $SANDBOX_URL (data: $SANDBOX_DIR; client data: $ZELVOR_DATA_DIR)"
  "$SANDBOX_BIN" demo-info --data "$SANDBOX_DIR"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting inside a virtual X server (xvfb-run). Stop it with Ctrl+C."
  export GDK_GL=disable
  xvfb-run -a -s "-screen 0 1600x1000x24" "$BUNDLE/zelvor_runner" "$@"
else
  "$BUNDLE/zelvor_runner" "$@"
fi
