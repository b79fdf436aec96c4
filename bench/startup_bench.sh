#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up figure: time from exec to the first mapped window and to the first drawn frame of
# the home page (the client prints a line for it with ZELVOR_REPORT_FIRST_FRAME set), and resident
# memory 2 s after the window mapped,
# of zelvor_runner beside a bare GTK 3 window program, started alternately in the same Xvfb.
# Usage: bench/startup_bench.sh [runs] [late-seconds]   (default 10 runs; ZELVOR_BUILD_DIR picks
# the build, default build/; late-seconds > 0 samples the memory once more that long after the
# window mapped, e.g. 8: after the client's update check)
# A Release build gives the figure worth quoting:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release -j2
#   ZELVOR_BUILD_DIR=build-release bash bench/startup_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-10}
LATE=${2:-0}
BUILD_DIR=$(realpath "${ZELVOR_BUILD_DIR:-build}")
RUNNER="$BUILD_DIR/zelvor_runner"
[ -x "$RUNNER" ] || { echo "no $RUNNER: build first (bash scripts/build.sh)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# shellcheck disable=SC2046
cc -O2 -o "$WORK/bare_gtk_window" bench/bare_gtk_window.c $(pkg-config --cflags --libs gtk+-3.0)
echo "build: $BUILD_DIR ($(grep -m1 CMAKE_BUILD_TYPE: "$BUILD_DIR/CMakeCache.txt" | cut -d= -f2))"
export GDK_GL=disable GDK_BACKEND=x11 HOME="$WORK/home" ZELVOR_DATA_DIR="$WORK/home/data"
unset GTK_MODULES
mkdir -p "$HOME"
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  /usr/bin/python3 bench/startup_bench.py "$RUNS" "$LATE" "$RUNNER" "$WORK/bare_gtk_window"
