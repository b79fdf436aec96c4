#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test: unit, widget, cross-check, end-to-end,
# fuzz-corpus replays, sandbox protocol and flows (CTest), then the core unit tests and the
# sandbox flows once more in an AddressSanitizer + UndefinedBehaviorSanitizer build.
# Benchmarks are built only when asked: ZELVOR_BENCH=1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${ZELVOR_BUILD_DIR:-build}
ASAN_DIR=${ZELVOR_ASAN_BUILD_DIR:-build-asan}
TMP_HOME=$(mktemp -d)
trap 'rm -rf "$TMP_HOME"' EXIT
export HOME="$TMP_HOME" ZELVOR_DATA_DIR="$TMP_HOME/.ZelvorClient"
status=0
CTEST_LOG="$TMP_HOME/ctest.log"
set +e
(cd "$BUILD_DIR" && ctest --output-on-failure -j 2 --timeout 900) 2>&1 | tee "$CTEST_LOG"
ctest_status=${PIPESTATUS[0]}
set -e
[ "$ctest_status" -eq 0 ] || status=$ctest_status

echo "== Memory safety: core unit tests and sandbox flows under ASan+UBSan (LeakSanitizer on) =="
ZELVOR_BUILD_DIR="$ASAN_DIR" ZELVOR_SANITIZE=ON bash scripts/build.sh zelvor_unit_tests zelvor_sandbox
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ZELVOR_TEST_MODE=1 ZELVOR_ALL_TESTS_IN_ONE_PROCESS=1 "$ASAN_DIR/tests/zelvor_unit_tests" --gtest_brief=1 || status=$?
/usr/bin/python3 tests/sandbox/sandbox_protocol_test.py "$ASAN_DIR/sandbox/zelvor_sandbox" || status=$?
if [ "$ctest_status" -ne 0 ]; then
  # Repeated at the very end, where a shortened log still shows it: what failed, and why.
  echo "== CTest failures (exit $ctest_status) =="
  grep -a -E "^\s*[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted|Exception)\)" "$CTEST_LOG" || true
  grep -a -n -E "Failure$|\[  FAILED  \]|gave up after|Traceback|AssertionError|^FAIL:|^ERROR:" "$CTEST_LOG" | head -60 || true
fi
exit $status
