#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a start-up binary links a library the client loads on first use only: libcurl
# (loaded by the first HTTP exchange) and ICU (loaded by the first formatted number or date).
# Each pulls in megabytes and dozens of libraries the loader would map at every start.
# Usage: check_start_libraries.sh BINARY...
set -euo pipefail
status=0
pattern='libcurl|libicu'
for bin in "$@"; do
  out=$(ldd "$bin")
  if echo "$out" | grep -q "not found"; then
    echo "FAIL: $bin has unresolved libraries:"; echo "$out" | grep "not found"; status=1
  fi
  if echo "$out" | grep -E "$pattern"; then
    echo "FAIL: $bin links a library that is loaded on first use"; status=1
  else
    echo "ok: $bin links neither libcurl nor ICU"
  fi
done
exit $status
