#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every source file the project's licence line as its first line (after a "#!" line and a
# Python coding line where present): "// SPDX-License-Identifier: GPL-3.0-or-later" in C++,
# "/* ... */" in C, "# ..." in CMake, shell and Python files. Files that already carry an
# SPDX-License-Identifier in their first lines are left alone, so running it again changes nothing.
# Usage: spdx-headers.sh [--check] [--root DIR]
#   --check   change nothing; list the files without the line and fail when there are any
#   --root    the repository folder (default: the one holding this script)
set -euo pipefail

check=0
root="$(cd "$(dirname "$0")/.." && pwd)"
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --root) root="$2"; shift ;;
    -h|--help) sed -n '3,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "spdx-headers.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

readonly id="SPDX-License-Identifier: GPL-3.0-or-later"
readonly folders=(app launcher sandbox tests bench fuzz scripts cmake)

header_for() {
  case "$1" in
    *.c) echo "/* $id */" ;;
    *.cpp|*.h) echo "// $id" ;;
    *) echo "# $id" ;;
  esac
}

# Every source file of the folders above plus the top-level CMakeLists.txt, sorted.
list_files() {
  local existing=()
  for f in "${folders[@]}"; do [ -d "$root/$f" ] && existing+=("$root/$f"); done
  {
    [ -f "$root/CMakeLists.txt" ] && echo "$root/CMakeLists.txt"
    if [ ${#existing[@]} -gt 0 ]; then
      find "${existing[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.py' \
        -o -name '*.sh' -o -name 'CMakeLists.txt' -o -name '*.cmake' \) -print
    fi
  } | LC_ALL=C sort
}

# A licence line within the first three lines counts (it may follow "#!" and a coding line).
has_header() {
  head -n 3 "$1" | grep -q "SPDX-License-Identifier:"
}

# How many lines stay above the licence line: a "#!" line, then a Python coding line.
lines_above() {
  local file="$1" n=0 first second
  first=$(sed -n 1p "$file")
  second=$(sed -n 2p "$file")
  if [[ "$first" == '#!'* ]]; then
    n=1
    if [[ "$file" == *.py ]] && [[ "$second" =~ ^[[:space:]]*#.*coding[:=] ]]; then n=2; fi
  elif [[ "$file" == *.py ]] && [[ "$first" =~ ^[[:space:]]*#.*coding[:=] ]]; then
    n=1
  fi
  echo "$n"
}

add_header() {
  local file="$1" header n tmp
  header=$(header_for "$file")
  n=$(lines_above "$file")
  tmp=$(mktemp)
  {
    if [ "$n" -gt 0 ]; then
      head -n "$n" "$file"
      # A file that is only a "#!" line may lack its final line break.
      [ -n "$(head -n "$n" "$file" | tail -c 1)" ] && echo
    fi
    echo "$header"
    tail -n +"$((n + 1))" "$file"
  } >"$tmp"
  # Written back into the same file, so its mode (executable scripts) stays.
  cat "$tmp" >"$file"
  rm -f "$tmp"
}

missing=0
while IFS= read -r file; do
  has_header "$file" && continue
  missing=$((missing + 1))
  if [ $check = 1 ]; then
    echo "no licence line: ${file#"$root"/}"
  else
    add_header "$file"
    echo "added: ${file#"$root"/}"
  fi
done < <(list_files)

if [ $check = 1 ]; then
  if [ $missing -gt 0 ]; then
    echo "$missing source files lack the line \"$id\"; run scripts/spdx-headers.sh"
    exit 1
  fi
  echo "every source file carries the licence line"
fi
