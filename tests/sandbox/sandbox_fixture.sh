#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One sandbox shared by the tests of a test binary (a CTest fixture).
#   sandbox_fixture.sh start BIN DIR   init in DIR/data, serve on a free port in the background,
#                                      then write DIR/info (url=, ca=, data=, pid= lines)
#   sandbox_fixture.sh stop DIR        stop the server named in DIR/info (SIGTERM, then SIGKILL)
# The server's output goes to files in DIR only, so CTest does not wait for it.
set -u
cmd=${1:-}

# Whether pid is still our server: its command line names the data folder (a process that has
# ended but was not yet reaped has none).
running() {
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF -- "--data $2/data"
}

case "$cmd" in
  start)
    bin=$2
    dir=$3
    info="$dir/info"
    # A server left over from an interrupted run is stopped first.
    [ -f "$info" ] && "$0" stop "$dir"
    rm -rf "$dir"
    mkdir -p "$dir"
    if ! "$bin" init --data "$dir/data" >"$dir/init.log" 2>&1; then
      echo "sandbox init failed:" >&2
      cat "$dir/init.log" >&2
      exit 1
    fi
    "$bin" serve --data "$dir/data" --port 0 >"$dir/serve.out" 2>"$dir/serve.log" </dev/null &
    pid=$!
    # Waits for the listening line, bounded; gives up at once when the server has ended.
    for _ in $(seq 1 600); do
      url=$(sed -n 's/^listening on \(https:\/\/127\.0\.0\.1:[0-9][0-9]*\)$/\1/p' "$dir/serve.out")
      if [ -n "$url" ]; then
        printf 'url=%s\nca=%s\ndata=%s\npid=%s\n' "$url" "$dir/data/ca.pem" "$dir/data" "$pid" >"$info.tmp"
        mv "$info.tmp" "$info"
        echo "sandbox $pid serving at $url for the tests"
        exit 0
      fi
      running "$pid" "$dir" || break
      sleep 0.1
    done
    echo "sandbox did not start:" >&2
    cat "$dir/serve.log" >&2
    kill -KILL "$pid" 2>/dev/null
    exit 1
    ;;
  stop)
    dir=$2
    info="$dir/info"
    [ -f "$info" ] || { echo "no sandbox running from $dir"; exit 0; }
    pid=$(sed -n 's/^pid=\([0-9][0-9]*\)$/\1/p' "$info")
    rm -f "$info"
    [ -n "$pid" ] || exit 0
    # Only the server itself, never another process that got its number.
    if ! running "$pid" "$dir"; then
      echo "sandbox $pid is no longer running"
      exit 0
    fi
    kill -TERM "$pid"
    for _ in $(seq 1 100); do
      running "$pid" "$dir" || { echo "sandbox $pid stopped"; exit 0; }
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    echo "sandbox $pid killed"
    exit 0
    ;;
  *)
    echo "usage: $0 start BIN DIR | stop DIR" >&2
    exit 2
    ;;
esac
