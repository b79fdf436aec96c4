#!/usr/bin/env bash
# Installs what is missing, builds, installs the bundle into out/bundle and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${ZELVOR_BUILD_DIR:-build}
BUNDLE=${ZELVOR_BUNDLE_DIR:-$PWD/out/bundle}
cmake --install "$BUILD_DIR" --prefix "$BUNDLE" >/dev/null
exec "$BUNDLE/zelvor_runner" "$@"
