#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (incremental; ccache keeps rebuilds cheap).
# Usage: build.sh [TARGET...]   (no target: everything the tests run)
# ZELVOR_BUILD_DIR names another build folder, ZELVOR_SANITIZE=ON makes it an ASan+UBSan build,
# ZELVOR_BENCH=1 adds the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZELVOR_BUILD_DIR:-build}
bench=OFF
[ "${ZELVOR_BENCH:-0}" = 1 ] && bench=ON
# Configuring again is cheap when nothing changed; it keeps the options in line with the call.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVOR_BUILD_BENCH=$bench \
      -DZELVOR_SANITIZE="${ZELVOR_SANITIZE:-OFF}" >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
