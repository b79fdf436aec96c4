#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs libFuzzer targets one after another, at the lowest priority (the machine is shared),
# and prints one summary line per target: runs, coverage, new corpus entries, crashes.
# New inputs go to BUILD/fuzz-work/<target>/corpus (not into the seed corpus); crash inputs
# and logs to BUILD/fuzz-work/<target>/.
# Usage: fuzz/run_fuzz.sh [-b BUILD] [-t SECONDS] [TARGET...]   (defaults: build-fuzz, 600, all)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
seconds=600
while getopts "b:t:h" opt; do
  case $opt in
    b) build=$OPTARG ;;
    t) seconds=$OPTARG ;;
    h) sed -n '3,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: fuzz/run_fuzz.sh [-b BUILD] [-t SECONDS] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  set -- unwrap verify kv_store yaml records server_response reply_signature
fi
for t in "$@"; do
  exe=$build/fuzz/zelvor_${t}_fuzz
  if [ ! -x "$exe" ]; then
    echo "$t: $exe is missing (configure with clang and -DZELVOR_FUZZ=ON)" >&2
    exit 2
  fi
  work=$build/fuzz-work/$t
  mkdir -p "$work/corpus"
  set +e
  (cd "$work" && nice -n 19 "$OLDPWD/$exe" -max_total_time="$seconds" -print_final_stats=1 \
    corpus "$OLDPWD/fuzz/corpus/$t" >log 2>&1)
  status=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo '?')
  last=$(grep -E '^#[0-9]+' "$work/log" | tail -n 1)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || echo '?')
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || echo '?')
  added=$(find "$work/corpus" -type f | wc -l)
  crashes=$(ls "$work" | grep -cE '^(crash|leak|timeout|oom)-' || true)
  echo "$t: exit $status, runs $runs, cov $cov, ft $ft, new corpus entries $added, crashes $crashes"
done
