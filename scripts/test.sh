#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (unit, widget, cross-check, end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${ZELVOR_BUILD_DIR:-build}
TMP_HOME=$(mktemp -d)
trap 'rm -rf "$TMP_HOME"' EXIT
export HOME="$TMP_HOME" ZELVOR_DATA_DIR="$TMP_HOME/.ZelvorClient"
cd "$BUILD_DIR"
ctest --output-on-failure -j 2 --timeout 900
