#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/spdx-headers.sh on a small tree: each kind of file gets its line in the right place
# ("#!" and a Python coding line stay above it), the mode stays, a second run changes nothing,
# --check fails before and passes after, and a file with a line of its own is left alone.
# Usage: spdx_headers_test.sh SCRIPT
set -euo pipefail
script="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/app" "$root/launcher" "$root/scripts" "$root/tests/cmake" "$root/build"
printf '#pragma once\nint f();\n' >"$root/app/f.h"
printf 'int main() {}\n' >"$root/launcher/main.c"
printf '#!/usr/bin/env bash\necho hi\n' >"$root/scripts/run.sh"
chmod 755 "$root/scripts/run.sh"
printf '#!/usr/bin/python3\n# -*- coding: utf-8 -*-\nprint(1)\n' >"$root/scripts/tool.py"
printf '#!/bin/sh' >"$root/scripts/bare.sh"
: >"$root/app/empty.cpp"
printf 'add_test(NAME x COMMAND true)\n' >"$root/tests/cmake/x.cmake"
printf 'project(P)\n' >"$root/CMakeLists.txt"
printf '// SPDX-License-Identifier: MIT\nint g;\n' >"$root/app/own.cpp"
printf 'int built;\n' >"$root/build/generated.cpp"

fail() { echo "FAIL: $*"; exit 1; }
expect() {  # FILE EXPECTED-CONTENT
  local got
  got=$(cat "$root/$1"; echo x)
  [ "${got%x}" = "$2" ] || fail "$1 is"$'\n'"${got%x}"
}

if bash "$script" --root "$root" --check >"$root/check.out"; then fail "--check passed on files without the line"; fi
grep -q "no licence line: app/f.h" "$root/check.out" || fail "--check does not name app/f.h"
[ "$(cat "$root/app/f.h")" = $'#pragma once\nint f();' ] || fail "--check changed a file"

bash "$script" --root "$root" >/dev/null
id="SPDX-License-Identifier: GPL-3.0-or-later"
expect app/f.h "// $id"$'\n#pragma once\nint f();\n'
expect launcher/main.c "/* $id */"$'\nint main() {}\n'
expect scripts/run.sh $'#!/usr/bin/env bash\n'"# $id"$'\necho hi\n'
expect scripts/tool.py $'#!/usr/bin/python3\n# -*- coding: utf-8 -*-\n'"# $id"$'\nprint(1)\n'
expect scripts/bare.sh $'#!/bin/sh\n'"# $id"$'\n'
expect app/empty.cpp "// $id"$'\n'
expect tests/cmake/x.cmake "# $id"$'\nadd_test(NAME x COMMAND true)\n'
expect CMakeLists.txt "# $id"$'\nproject(P)\n'
expect app/own.cpp $'// SPDX-License-Identifier: MIT\nint g;\n'
expect build/generated.cpp $'int built;\n'
[ -x "$root/scripts/run.sh" ] || fail "scripts/run.sh lost its executable mode"

before=$(cd "$root" && find . -type f ! -name check.out -exec md5sum {} + | sort)
[ -z "$(bash "$script" --root "$root")" ] || fail "a second run changed files"
after=$(cd "$root" && find . -type f ! -name check.out -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "a second run changed the tree"
bash "$script" --root "$root" --check >/dev/null || fail "--check fails after the run"
echo "ok: spdx-headers.sh adds the line once, in the right place"
