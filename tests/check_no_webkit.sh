#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when any given binary loads WebKitGTK at start (directly or through its dependencies).
# WebKit roughly doubles start-up time and memory, so only the web module may link it.
# Usage: check_no_webkit.sh [--expect-webkit MODULE] BINARY...
set -euo pipefail
status=0
pattern='libwebkit2gtk|libjavascriptcoregtk'
if [ "${1:-}" = "--expect-webkit" ]; then
  # The web module must show up, or the pattern has gone stale and proves nothing.
  # Read ldd's output whole: grep -q would close the pipe early and, with pipefail, fail it.
  if ! grep -qE "$pattern" <<<"$(ldd "$2")"; then
    echo "FAIL: $2 does not link WebKit; the check's pattern is stale"
    status=1
  fi
  shift 2
fi
for bin in "$@"; do
  out=$(ldd "$bin")
  if echo "$out" | grep -q "not found"; then
    echo "FAIL: $bin has unresolved libraries:"; echo "$out" | grep "not found"; status=1
  fi
  if echo "$out" | grep -E "$pattern"; then
    echo "FAIL: $bin links WebKit"; status=1
  else
    echo "ok: $bin does not link WebKit"
  fi
done
exit $status
