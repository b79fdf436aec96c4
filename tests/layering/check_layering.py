#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every `#include "..."` under app/ points down (or sideways), never up.

Layers, lowest first (a file may include its own layer and every layer below it):

  0 utils       app/utils/**
  1 async       app/async/**
  2 platform    app/platform/*.{h,cpp}: the interfaces the core calls for platform
                services and their toolkit-free implementations (the libcurl HTTP client)
  3 records     app/objects/**, app/message_type/**, app/transferable/**, and the request
                transport app/controller/http_controller.* (records and message builders post
                through it; it sits with them although its file lives among the controllers)
  4 controllers app/controller/**, app/listener/**, app/platform/testing/** (the fake
                platform services register with the controller registry)
  5 screens     app/ui/** core files: screen controllers and their toolkit-free helpers
  6 gtk         app/engine/**, app/web/**, app/widgets/**, app/pages/**, any gtk/ or widgets/ folder,
                *_page.* files, app/main.*, app/my_app.*

Usage: check_layering.py APP_DIR. Prints each offending include line and exits with 1 when
there is one; exits with 0 otherwise.
"""
import os
import re
import sys

LAYER_NAMES = ["utils", "async", "platform", "records", "controllers", "screens", "gtk"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(rel):
    """The layer of a path relative to app/; None for a path outside every layer."""
    parts = rel.split("/")
    name = parts[-1]
    if parts[0] in ("engine", "web", "widgets", "pages") or "gtk" in parts[:-1] or "widgets" in parts[:-1]:
        return 6
    if re.search(r"_page[^/]*\.(h|cpp)$", name) or rel in ("main.h", "main.cpp", "my_app.h", "my_app.cpp"):
        return 6
    if parts[0] == "ui":
        return 5
    if rel.startswith("controller/http_controller."):
        return 3
    if parts[0] in ("controller", "listener") or rel.startswith("platform/testing/"):
        return 4
    if parts[0] in ("objects", "message_type", "transferable"):
        return 3
    if parts[0] == "platform" and len(parts) == 2:
        return 2
    if parts[0] == "async":
        return 1
    if parts[0] == "utils":
        return 0
    return None


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: check_layering.py APP_DIR\n")
        return 2
    app = os.path.abspath(argv[1])
    offences = []
    unplaced = []
    checked = 0
    for root, _dirs, files in os.walk(app):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, f)
            rel = os.path.relpath(path, app).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                unplaced.append(rel)
                continue
            checked += 1
            with open(path, encoding="utf-8") as src:
                for number, line in enumerate(src, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if not os.path.exists(os.path.join(app, target)):
                        continue  # a generated or third-party header, not one of ours
                    other = layer_of(target)
                    if other is not None and other > own:
                        offences.append(
                            f"app/{rel}:{number}: {line.strip()}   "
                            f"({LAYER_NAMES[own]} must not include {LAYER_NAMES[other]})")
    for rel in unplaced:
        print(f"app/{rel}: in no layer; place its folder in tests/layering/check_layering.py")
    for offence in offences:
        print(offence)
    if offences or unplaced:
        print(f"{len(offences)} upward include(s), {len(unplaced)} file(s) without a layer")
        return 1
    print(f"{checked} files, every include points down or sideways")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
