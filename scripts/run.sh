#!/usr/bin/env bash
# Installs what is missing, builds, installs the bundle into out/bundle and starts the client.
# Arguments are handed to the client. Without a display (no DISPLAY or WAYLAND_DISPLAY, e.g.
# over ssh) the client runs inside a virtual X server, which shows that it starts but nothing more.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${ZELVOR_BUILD_DIR:-build}
BUNDLE=${ZELVOR_BUNDLE_DIR:-$PWD/out/bundle}
cmake --install "$BUILD_DIR" --prefix "$BUNDLE" >/dev/null
echo "Bundle: $BUNDLE (desktop entry: $BUNDLE/zelvor-vote.desktop)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting inside a virtual X server (xvfb-run). Stop it with Ctrl+C."
  export GDK_GL=disable
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$BUNDLE/zelvor_runner" "$@"
fi
exec "$BUNDLE/zelvor_runner" "$@"
