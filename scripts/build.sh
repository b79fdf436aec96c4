#!/usr/bin/env bash
# Configures and builds into build/ (incremental; ccache keeps rebuilds cheap).
# Usage: build.sh [TARGET...]   (no target: everything, tests included)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZELVOR_BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
