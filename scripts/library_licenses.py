#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The licence catalogue of every library the client links, loads or compiles in.

generate: reads the hand-kept table (cmake/library_licenses.json: name, SPDX expression, Debian
          source packages per entry), asks dpkg for each entry's version (a module loaded at run
          time is left out when its package is not installed) and takes the licence
          texts from the package's Debian copyright file plus the files of
          /usr/share/common-licenses it refers to. Writes OUT/catalog.json and OUT/texts/*.txt,
          each distinct text once (named by its hash).
check:    runs ldd on the given binaries and fails when a library belongs to a Debian source
          package that no catalogue entry covers (a new dependency without a licence entry), or
          when ldd cannot resolve a library.

Usage:
  library_licenses.py generate --table TABLE --out DIR
  library_licenses.py check --catalog DIR/catalog.json BINARY...
"""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
from pathlib import Path

COMMON_LICENSES = Path("/usr/share/common-licenses")
UNKNOWN_VERSION = "unbekannt"
# Our own libraries (the client, the web module) are covered by the project's licence.
OWN_LIBRARY = re.compile(r"^libzelvor_")


def dpkg_fields(packages, fmt):
    """One dpkg-query call for all packages: {package: value}; missing packages are left out."""
    if not packages:
        return {}
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t" + fmt + "\n", *packages],
                            capture_output=True, text=True)
    values = {}
    for line in result.stdout.splitlines():
        name, _, value = line.partition("\t")
        if value:
            values[name.split(":")[0]] = value
    return values


def copyright_texts(package):
    """The package's copyright file and the common licence files it points to, in that order."""
    path = Path("/usr/share/doc") / package / "copyright"
    try:
        copyright = path.read_text(encoding="utf-8", errors="replace")
    except OSError:
        return []
    texts = [copyright]
    seen = set()
    for name in re.findall(r"/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])",
                           copyright):
        if name in seen:
            continue
        seen.add(name)
        try:
            texts.append((COMMON_LICENSES / name).read_text(encoding="utf-8", errors="replace"))
        except OSError:
            pass  # A reference to a file that does not exist (e.g. a dangling "GPL" alias).
    return texts


def write_if_changed(path, content):
    if path.exists() and path.read_text(encoding="utf-8") == content:
        return
    tmp = path.with_suffix(path.suffix + ".tmp")
    tmp.write_text(content, encoding="utf-8")
    tmp.replace(path)


def generate(table_path, out_dir):
    table = json.loads(Path(table_path).read_text(encoding="utf-8"))
    entries = table["libraries"]
    packages = [e["package"] for e in entries]
    versions = dpkg_fields(packages, "${source:Upstream-Version}")
    out_dir = Path(out_dir)
    texts_dir = out_dir / "texts"
    texts_dir.mkdir(parents=True, exist_ok=True)
    written = {}
    libraries = []
    problems = []
    for entry in entries:
        package = entry["package"]
        # A module loaded at run time that is not installed is not loaded either.
        if entry.get("loaded_at_runtime") and package not in versions:
            continue
        # Debian's repack marks (2.9.14+dfsg, 6.0.0+ds) are no part of the upstream version.
        version = re.sub(r"\+(dfsg|ds)[0-9.]*$", "", versions.get(package, UNKNOWN_VERSION))
        if version == UNKNOWN_VERSION:
            problems.append(f"{entry['name']}: package {package} is not installed")
        text_ids = []
        for text in copyright_texts(package):
            digest = hashlib.sha256(text.encode("utf-8")).hexdigest()[:20]
            if digest not in written:
                written[digest] = text
            if digest not in text_ids:
                text_ids.append(digest)
        if not text_ids:
            problems.append(f"{entry['name']}: no copyright file for {package}")
        libraries.append({
            "name": entry["name"],
            "version": version,
            "license": entry["license"],
            "package": package,
            "sources": entry["sources"],
            "compiled_in": bool(entry.get("compiled_in", False)),
            "loaded_at_runtime": bool(entry.get("loaded_at_runtime", False)),
            "texts": [f"texts/{d}.txt" for d in text_ids],
        })
    libraries.sort(key=lambda e: e["name"].casefold())
    for digest, text in written.items():
        write_if_changed(texts_dir / f"{digest}.txt", text)
    for old in texts_dir.glob("*.txt"):
        if old.stem not in written:
            old.unlink()
    catalog = {"format": 1, "libraries": libraries}
    write_if_changed(out_dir / "catalog.json", json.dumps(catalog, indent=1, ensure_ascii=False) + "\n")
    for problem in problems:
        print(f"library_licenses: warning: {problem}", file=sys.stderr)
    return 0


def ldd_libraries(binary):
    """(name, path) of every library ldd lists for binary; path is None when not found."""
    result = subprocess.run(["ldd", binary], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"ldd {binary} failed: {result.stderr.strip()}")
    libraries = []
    for line in result.stdout.splitlines():
        line = line.strip()
        if "=>" in line:
            name, _, rest = line.partition("=>")
            rest = rest.strip()
            path = None if rest.startswith("not found") else rest.split(" (")[0].strip()
            libraries.append((name.strip(), path or None))
        elif line.startswith("/"):
            path = line.split(" (")[0].strip()
            libraries.append((os.path.basename(path), path))
        # else: the kernel's vDSO (linux-vdso.so.1), no file.
    return libraries


def path_spellings(path):
    """path, its real path, and each with and without the /usr prefix (merged /usr)."""
    spellings = []
    for p in (path, os.path.realpath(path)):
        spellings.append(p)
        spellings.append(p[len("/usr"):] if p.startswith("/usr/") else "/usr" + p)
    return list(dict.fromkeys(spellings))


def owning_packages(paths):
    """{path: binary package that installed it}, from one dpkg-query call over every spelling."""
    spellings = {path: path_spellings(path) for path in paths}
    everything = sorted({s for group in spellings.values() for s in group})
    if not everything:
        return {}
    # Exit status 1 only says that some spelling matched nothing; the others are listed.
    result = subprocess.run(["dpkg-query", "-S", *everything], capture_output=True, text=True)
    owner = {}
    for line in result.stdout.splitlines():
        packages, sep, owned = line.rpartition(": ")
        if sep and not packages.startswith("diversion "):
            owner.setdefault(owned.strip(), packages.split(",")[0].split(":")[0].strip())
    found = {}
    for path, group in spellings.items():
        package = next((owner[s] for s in group if s in owner), None)
        if package:
            found[path] = package
    return found


def check(catalog_path, binaries):
    try:
        catalog = json.loads(Path(catalog_path).read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        print(f"FAIL: cannot read the catalogue {catalog_path}: {error}")
        return 1
    covered = {}
    for entry in catalog["libraries"]:
        for source in entry["sources"]:
            covered[source] = entry["name"]
    failures = []
    by_path = {}
    for binary in binaries:
        try:
            libraries = ldd_libraries(binary)
        except RuntimeError as error:
            failures.append(str(error))
            continue
        if not libraries:
            failures.append(f"ldd lists no library for {binary}")
        for name, path in libraries:
            if OWN_LIBRARY.match(name):
                continue
            if path is None:
                failures.append(f"{binary}: {name} not found")
                continue
            by_path.setdefault(path, binary)
    packages = owning_packages(sorted(by_path))
    for path in sorted(by_path):
        if path not in packages:
            failures.append(f"{path} (needed by {by_path[path]}) belongs to no installed package")
    sources = dpkg_fields(sorted(set(packages.values())), "${source:Package}")
    used = set()
    for path, package in sorted(packages.items()):
        source = sources.get(package, package)
        if source in covered:
            used.add(covered[source])
            print(f"ok: {path} -> {package} ({source}) -> {covered[source]}")
        else:
            failures.append(f"{path} (needed by {by_path[path]}) is from the source package "
                            f"{source} ({package}), which no entry of cmake/library_licenses.json covers")
    for entry in catalog["libraries"]:
        if entry["name"] not in used and not entry.get("compiled_in") and not entry.get("loaded_at_runtime"):
            print(f"note: no checked binary links {entry['name']} any more")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"every one of {len(by_path)} libraries is in the licence catalogue")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    gen = sub.add_parser("generate")
    gen.add_argument("--table", required=True)
    gen.add_argument("--out", required=True)
    chk = sub.add_parser("check")
    chk.add_argument("--catalog", required=True)
    chk.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    if args.command == "generate":
        return generate(args.table, args.out)
    return check(args.catalog, args.binaries)


if __name__ == "__main__":
    sys.exit(main())
